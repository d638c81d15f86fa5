/*
 * Gives every caller the same application object.
 */
#include "tests/win/test_app_win.h"

CMireloApp& App() {
    // Built on the first call, so even static initializers may use it.
    static CMireloApp app;
    return app;
}
