#include <exception>

#include "app/application.h"
#include "app/session.h"
#include "app/start_up.h"
#include "command/descriptors.h"

int main(int argc, char** argv) {
    // The browser engine and both command servers share the process's
    // descriptors; a burst of connections must not starve the engine.
    quorvane::command::RaiseDescriptorLimit();
    prepareBeforeApplication();
    Application app(argc, argv);
    setUpApplication(installedFlashPlayer());

    try {
        Session session(app, nullptr, nullptr, Session::LauncherShow::kAtOnce);
        return QApplication::exec();
    } catch (const std::exception& e) {
        Application::showException(QString::fromUtf8(e.what()));
    } catch (...) {
        Application::showException(QString());
    }
    // The program did not end the way it should: say so to whoever started it.
    return 1;
}
