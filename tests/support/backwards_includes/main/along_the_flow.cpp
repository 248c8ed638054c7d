// A window file that includes along the flow, which the include check lets pass.
#include "ui/output/run_form.h"
