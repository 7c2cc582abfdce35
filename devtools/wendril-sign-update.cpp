// wendril-sign-update: makes the signing keys of updates and writes the
// update feed of a release, signed the way the application verifies it (the
// version together with the program's bytes).
//
//   wendril-sign-update keys
//       prints a new secret key and its public key, Base64, one a line; the
//       public key goes into WENDRIL_UPDATE_PUBLIC_KEY, the secret key stays
//       with whoever releases
//   wendril-sign-update feed SECRET_KEY_FILE VERSION URL PROGRAM [DISPLAY_VERSION]
//       prints the feed for PROGRAM published at URL as VERSION; the key
//       file holds the Base64 secret key
#include "services/SignedFeedUpdater.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVersionNumber>

#include <sodium.h>

#include <cstdio>

using namespace wendril;

namespace {

int usage()
{
    std::fputs("Usage: wendril-sign-update keys\n"
               "       wendril-sign-update feed SECRET_KEY_FILE VERSION URL PROGRAM [DISPLAY_VERSION]\n",
        stderr);
    return 1;
}

QByteArray fileBytes(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (sodium_init() < 0) {
        std::fputs("The signing library could not start\n", stderr);
        return 1;
    }
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("keys")) {
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(publicKey, secretKey);
        std::printf("%s\n%s\n",
            QByteArray(reinterpret_cast<const char*>(secretKey), crypto_sign_SECRETKEYBYTES).toBase64().constData(),
            QByteArray(reinterpret_cast<const char*>(publicKey), crypto_sign_PUBLICKEYBYTES).toBase64().constData());
        sodium_memzero(secretKey, sizeof secretKey);
        return 0;
    }
    if ((arguments.size() != 6 && arguments.size() != 7) || arguments.at(1) != QLatin1String("feed"))
        return usage();

    const QString version = arguments.at(3);
    if (QVersionNumber::fromString(version).isNull()) {
        std::fprintf(stderr, "%s is not a version number\n", qPrintable(version));
        return 1;
    }
    bool ok = false;
    const QByteArray secretKey = QByteArray::fromBase64(fileBytes(arguments.at(2), &ok).trimmed());
    if (!ok || secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        std::fprintf(stderr, "%s holds no Base64 secret key\n", qPrintable(arguments.at(2)));
        return 1;
    }
    const QByteArray program = fileBytes(arguments.at(5), &ok);
    if (!ok) {
        std::fprintf(stderr, "Could not read %s\n", qPrintable(arguments.at(5)));
        return 1;
    }
    const QJsonObject feed{
        {QStringLiteral("version"), version},
        {QStringLiteral("display_version"), arguments.size() == 7 ? arguments.at(6) : version},
        {QStringLiteral("url"), arguments.at(4)},
        {QStringLiteral("size"), program.size()},
        {QStringLiteral("signature"),
            QString::fromLatin1(SignedFeedUpdater::sign(version, program, secretKey).toBase64())},
    };
    std::printf("%s\n", QJsonDocument(feed).toJson(QJsonDocument::Indented).constData());
    return 0;
}
