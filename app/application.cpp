/*
 * Wraps QApplication to load Qt's own Simplified Chinese texts, keep a single replaceable
 * application-wide event filter, and ask yes/no questions. It also ends the process after stopping
 * the engine's Flash socket thread, and shows exceptions thrown from event handlers in a message
 * box instead of letting them leave the event loop.
 */
#include "app/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <exception>

#include "browser/engine_module.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The qtbase catalogue is installed only if it loads from Qt's translation folder; otherwise
    // Qt's built-in texts stay.
    if (m_qtTranslations.load(
            QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China),
            QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTranslations);
}

void Application::setInputFilter(QObject* filter) {
    // Only one filter is installed at a time; passing null just removes the previous one.
    if (m_inputFilter) removeEventFilter(m_inputFilter);
    m_inputFilter = filter;
    if (filter) installEventFilter(filter);
}

bool Application::askYesNo(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

void Application::exitProcess(int code) {
    // The static destructors std::exit runs would otherwise meet the Flash
    // sockets' thread still at work.
    if (EngineModule* engine = EngineModule::loaded()) engine->stopFlashSockets();
    std::exit(code);
}

bool Application::systemTrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

Application* Application::current() {
    // Null when the application object is not an Application.
    return qobject_cast<Application*>(QCoreApplication::instance());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        showException(QString());
    }
    // A caught exception leaves the event unhandled, and the loop runs on.
    return false;
}

void Application::showException(const QString& message) {
    QMessageBox::critical(nullptr, QApplication::applicationName(), message);
}
