// What a watched run asks of the platform: passes seen or unseen, paced by the game or by the
// viewer, the window's messages and keys between passes, and its caption.
#include "platform/pass_view.h"

#include "compositor/compositor.h"
#include "platform/backend.h"
#include "platform/context.h"
#include "platform/platform.h"

namespace plat {

void SetPassView(PassView view) {
    Context& context = CurrentContext();
    context.passView = view;
    // A rules-only game draws nothing whatever its view.
    detail::SetDrawingOff(view == PassView::Unseen ||
                          context.selectedBackend == Backend::RulesOnly);
}

int PumpWindowMessages() {
    detail::Backend* active = CurrentContext().active.get();
    return active ? active->Pump() : -1;
}

void HoldDisplayFrame(int32_t since, int32_t ms) {
    if (detail::Backend* active = CurrentContext().active.get())
        active->WaitUntilElapsed(since, ms);
}

std::vector<int> TakeKeysPressed() {
    detail::Backend* active = CurrentContext().active.get();
    return active ? active->TakeKeysPressed() : std::vector<int>{};
}

void RetitleWindow(const std::string& utf8Caption) {
    if (detail::Backend* active = CurrentContext().active.get()) active->Retitle(utf8Caption);
}

}  // namespace plat
