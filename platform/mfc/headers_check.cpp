// Every header compiles on its own inside the library.
#include "mfc/mfc.h"
