#include "context/access_control.h"

namespace tamzo {

fw::AccessControl make_access_control() { return {}; }

}  // namespace tamzo
