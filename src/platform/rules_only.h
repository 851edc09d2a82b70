// Whether the running back end plays the rules alone (Backend::RulesOnly): no pixel is drawn and
// no sound is read. No rule of the game depends on a picture or a sound, so a procedure that only
// draws may return at once when this is true, and the run stays the same pass by pass.
#pragma once

namespace plat {

bool RulesOnly();

}  // namespace plat
