/*
 * Holds the one installed recorder, shared by all threads; none at first.
 */
#include "compositor/draw_record.h"

namespace plat {

namespace detail {
DrawRecorder* drawRecorder = nullptr;
}

void SetDrawRecorder(DrawRecorder* recorder) {
    detail::drawRecorder = recorder;
}

}  // namespace plat
