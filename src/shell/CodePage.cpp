#include "shell/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace CodePage {

QByteArray encode(QStringView text) {
    QStringEncoder enc(kName);
    return enc.encode(text);
}

QString decode(QByteArrayView bytes) {
    QStringDecoder dec(kName);
    return dec.decode(bytes);
}

} // namespace CodePage
