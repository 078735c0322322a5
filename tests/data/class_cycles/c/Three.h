#pragma once
#include "a/One.h"
#include "b/Two.h"
