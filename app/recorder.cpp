#include "app/recorder.h"

#include "core/recordingsession.h"

#include <QDateTime>

bool isScriptAddress(const QByteArray &text)
{
    static const char kScript[] = "JAVASCRIPT";
    if (text.size() < 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        char c = text.at(i);
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != kScript[i])
            return false;
    }
    return true;
}

bool isScriptAddress(const QString &text)
{
    // Only the ASCII letters are folded, so any non-ASCII character simply fails the comparison.
    return isScriptAddress(text.left(10).toLatin1());
}

CapturedBody capturedBody(const PostData &postData)
{
    return {postData.body(), postData.contentType(), postData.doubt(), postData.source(), postData.boundaryRemade(),
            postData.form()};
}

Recorder::Recorder(RecordingSession *session, QObject *parent) : QObject(parent), m_session(session) {}

quint64 Recorder::append(const QByteArray &address)
{
    return recordRow(address, RequestWindow::Main, false);
}

quint64 Recorder::recordRow(const QByteArray &address, RequestWindow window, bool inFrame)
{
    if (isScriptAddress(address) || !m_session)
        return 0;
    RequestRecord request;
    request.method = "GET";
    request.recorded = QDateTime::currentDateTimeUtc();
    request.window = window;
    request.frame = inFrame ? RequestFrame::Frame : RequestFrame::TopLevel;
    return m_session->recordNavigation(address, request);
}

quint64 Recorder::record(const QByteArray &address, const PostDataRef &postData, RequestWindow window)
{
    const quint64 id = recordRow(address, window, postData && postData->inFrame());
    if (id == 0)
        return 0;
    if (postData && postData->hasBody()) {
        m_session->attachBody(id, capturedBody(*postData));
    } else if (postData) {
        PostData *source = postData.data();
        connect(source, &PostData::bodyReady, this, [this, id, window, source] {
            if (m_session && m_session->attachBody(id, capturedBody(*source)))
                emit bodyAttached(id, window);
        });
    }
    emit recorded(id, window);
    return id;
}
