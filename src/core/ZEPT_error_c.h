// The error facility as the library's modules see it: they only write to it.
#ifndef ZEPT_ERROR_C_H
#define ZEPT_ERROR_C_H

#include "ZEPT_error.h"

#endif
