#include "faultsupport.h"
