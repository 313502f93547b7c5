#pragma once
// Receives what the program asks the desktop to open, instead of a browser
// (QDesktopServices::setUrlHandler(scheme, &catcher, "Open")).

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace quillora::test {

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList Opened;
public slots:
    void Open(const QUrl& url) { Opened << url.toString(); }
};

} // namespace quillora::test
