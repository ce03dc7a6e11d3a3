// All of the MFC data classes at once.
#pragma once

#include "mfc/carchive.h"
#include "mfc/carchiveexception.h"
#include "mfc/carray.h"
#include "mfc/cexception.h"
#include "mfc/cfile.h"
#include "mfc/cfileexception.h"
#include "mfc/clist.h"
#include "mfc/cmapstringtoptr.h"
#include "mfc/cmemfile.h"
#include "mfc/cptrarray.h"
#include "mfc/cptrlist.h"
#include "mfc/cstdiofile.h"
#include "mfc/cstring.h"
#include "mfc/cstringarray.h"
#include "mfc/cstringlist.h"
#include "mfc/position.h"
