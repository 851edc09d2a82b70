// The real time a piece of work took, for reports such as the timedemo's frames per second. The
// game's own timing never reads it: that is the back end's clock (MillisecondClock).
#pragma once

#include <chrono>

namespace plat {

class Stopwatch {
   public:
    void Start() { started_ = std::chrono::steady_clock::now(); }
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

   private:
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace plat
