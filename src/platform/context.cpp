// The calling thread's platform context: a per-thread pointer, the default context when unset.
#include "platform/context.h"

namespace plat {

namespace {

// Each thread starts at nullptr, which CurrentContext reads as the default context; constinit
// keeps this free of any run-time initialisation.
constinit thread_local Context* currentContext = nullptr;

Context& DefaultContext() {
    // Built on first use with the tag, so its canvas stays null and it draws on the window's
    // canvas.
    static Context context{detail::WindowCanvasTag{}};
    return context;
}

}  // namespace

Context::Context() : canvas(std::make_unique<detail::Canvas>()) {}

Context::Context(detail::WindowCanvasTag) {}

Context::~Context() {
    // Only the destroying thread is reset to the default; other threads still pointing here are
    // not checked.
    if (currentContext == this) UseContext(nullptr);
}

std::unique_ptr<Context> MakeContext() {
    return std::make_unique<Context>();
}

Context& CurrentContext() {
    Context* context = currentContext;
    return context != nullptr ? *context : DefaultContext();
}

void UseContext(Context* context) {
    currentContext = context;
    detail::UseCanvas(context != nullptr ? context->canvas.get() : nullptr);
}

}  // namespace plat
