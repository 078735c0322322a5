#include "model/CodingArea.h"
