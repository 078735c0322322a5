#pragma once
#include "b/Two.h"
