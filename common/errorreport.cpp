/*
 * Turns errors into a message for the user. reportErrors runs a handler and catches whatever it
 * throws, and showErrorReport ends the text with a full stop. The text then goes to the installed
 * sink or, with none, to a critical message box modal to the active window.
 */
#include "common/errorreport.h"

#include "common/windowmodal.h"
#include "core/trailscribeerror.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace {
ErrorReportSink &sink()
{
    static ErrorReportSink s;
    return s;
}
} // namespace

QString errorReportText(const QString &message)
{
    // A message ending in a character whose code is above '.' gains a full stop ("Disk full" ->
    // "Disk full."); one ending in '.', '!', ')' or a space is left as it is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void setErrorReportSink(ErrorReportSink s)
{
    sink() = std::move(s);
}

void showErrorReport(const QString &message)
{
    const QString text = errorReportText(message);
    if (sink()) {
        sink()(text);
        return;
    }
    showWindowModalMessage(QApplication::activeWindow(), QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), text);
}

void reportErrors(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const TrailscribeError &e) {
        showErrorReport(e.message());
    } catch (const std::exception &e) {
        showErrorReport(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showErrorReport(QStringLiteral("Unknown error"));
    }
}
