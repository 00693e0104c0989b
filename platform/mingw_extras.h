// Declarations the program needs that MinGW-w64's headers do not provide.
#pragma once
