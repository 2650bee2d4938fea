#include "uAddonTable.h"
