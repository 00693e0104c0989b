#include "disc_folder.h"
