// A window file that includes against the flow, for the include check's own test.
#include "ui/main/main_window.h"
