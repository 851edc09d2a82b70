// Rules-only play is the compositor's drawing switched off: the front switches it at InitPlatform
// for Backend::RulesOnly, and releasing every image at EndPlatform switches it back on. The switch
// is the current canvas's, so it follows the context a thread plays (platform/context.h).
#include "platform/rules_only.h"

#include "compositor/compositor.h"

namespace plat {

bool RulesOnly() {
    return detail::DrawingOff();
}

}  // namespace plat
