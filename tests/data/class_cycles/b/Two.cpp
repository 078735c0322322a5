#include "b/Two.h"
#include "a/One.h"
