/*
 * Exercises the storing of secrets as text that can go into a settings file. Secrets::protect
 * encrypts with a key file it creates when there is none, and Secrets::unprotect returns the text
 * or a reason for failing, sometimes with a notice. Text without a protection prefix is read as
 * the older LegacyScramble form. The tests share the one key file at keyFilePath, so those that
 * move or remove it put it back before they end.
 */
#include "shell/Secrets.h"

#include "shell/LegacyScramble.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(Secrets, ProtectedValueReadsBackAndHidesTheText) {
    const QString plain = u"Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=Пароль-1"_s;
    const QString stored = Secrets::protect(plain);
    ASSERT_TRUE(Secrets::isProtected(stored));
    EXPECT_FALSE(stored.contains(u"Password"_s));
    EXPECT_FALSE(stored.contains(u"Пароль"_s));
    EXPECT_NE(Secrets::protect(plain), stored) << "a fresh nonce per value";
    const Secrets::Unprotected u = Secrets::unprotect(stored);
    EXPECT_TRUE(u.ok);
    EXPECT_EQ(u.text, plain);
    // An empty secret is stored as empty text, without a prefix or an encrypted body.
    EXPECT_TRUE(Secrets::protect({}).isEmpty());
}

TEST(Secrets, KeyFileIsPrivateToTheUser) {
    // Called for its side effect: the key file and its folder must exist before their rights can
    // be looked at.
    Secrets::protect(u"x"_s);
    const QFileInfo key(Secrets::keyFilePath());
    ASSERT_TRUE(key.exists());
    // The mask leaves out the owner's rights and tests only that group and others can neither read
    // nor write.
    EXPECT_EQ(key.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions{});
    const QFileInfo dir(key.absolutePath());
    EXPECT_EQ(dir.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions{});
}

TEST(Secrets, ValueOfAnotherKeyReadsEmptyWithAReasonWithoutTheValue) {
    const QString stored = Secrets::protect(u"secret-text"_s);
    QFile key(Secrets::keyFilePath());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    // The key's bytes are kept so that the last step can show the stored text opening again.
    const QByteArray saved = key.readAll();
    key.close();
    ASSERT_TRUE(QFile::remove(Secrets::keyFilePath()));

    // The key file is gone at this point, so the value cannot be opened. The result must say so in
    // ok and reason and not pass for an empty secret.
    const Secrets::Unprotected lost = Secrets::unprotect(stored);
    EXPECT_FALSE(lost.ok);
    EXPECT_TRUE(lost.text.isEmpty());
    EXPECT_FALSE(lost.reason.isEmpty());
    EXPECT_FALSE(lost.reason.contains(u"secret-text"_s));

    Secrets::protect(u"y"_s); // makes a new, different key
    // A well-formed but different key has to fail as well, not return garbled text.
    EXPECT_FALSE(Secrets::unprotect(stored).ok);

    ASSERT_TRUE(QFile::remove(Secrets::keyFilePath()));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write(saved);
    key.close();
    EXPECT_EQ(Secrets::unprotect(stored).text, u"secret-text"_s);
}

TEST(Secrets, LegacyScrambleIsItsOwnInverseAndCutsTo255) {
    const QString texts[] = {u"admin"_s, u"Пароль №1"_s, u"Provider=SQLOLEDB;Password=p"_s};
    for (const QString& t : texts) {
        const QString scrambled = LegacyScramble::encode(t);
        EXPECT_NE(scrambled, t);
        EXPECT_EQ(LegacyScramble::decode(scrambled), t);
        // The scrambled form carries no protection mark, and that is what sends it to the older
        // decoding in unprotect on the next line.
        EXPECT_FALSE(Secrets::isProtected(scrambled));
        EXPECT_EQ(Secrets::unprotect(scrambled).text, t);
    }
    // Only the first 255 characters survive: 300 letters go in and 255 come back.
    const QString longText(300, u'a');
    EXPECT_EQ(LegacyScramble::decode(LegacyScramble::encode(longText)), QString(255, u'a'));
}

// A key file left open to others is tightened once with a notice; a key file that is a
// link is refused and the value reads empty.
TEST(Secrets, KeyFileOpenToOthersIsTightenedAndALinkIsRefused) {
    const QString stored = Secrets::protect(u"secret-text"_s);
    const QString path = Secrets::keyFilePath();
    const QString dir = QFileInfo(path).absolutePath();
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(path, open));
    // The folder is opened to others too, because the check covers both the file and the folder
    // that holds it.
    ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther));
    // The wide rights do not block reading. The value opens, and the same call tightens the rights
    // and leaves a notice.
    const Secrets::Unprotected first = Secrets::unprotect(stored);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.text, u"secret-text"_s);
    EXPECT_FALSE(first.notice.isEmpty());
    // Qt reports the current user's rights as separate flags beside the owner's. They are masked
    // out so that the comparison sees exactly owner read and write.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(dir).permissions() & (QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions{});
    // Nothing is left to tighten on the second call, so the notice must not come again.
    EXPECT_TRUE(Secrets::unprotect(stored).notice.isEmpty());

    const QString real = path + u".real"_s;
    ASSERT_TRUE(QFile::rename(path, real));
    // The link leads to the correct key, so a failure here can only come from its being a link.
    ASSERT_TRUE(QFile::link(real, path));
    const Secrets::Unprotected linked = Secrets::unprotect(stored);
    EXPECT_FALSE(linked.ok);
    EXPECT_TRUE(linked.text.isEmpty());
    EXPECT_FALSE(linked.reason.isEmpty());
    // Removes the link and not its target. It must go first, because QFile::rename does not
    // replace an existing file.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(real, path));
    EXPECT_EQ(Secrets::unprotect(stored).text, u"secret-text"_s);
}

#ifdef Q_OS_WIN
// DPAPI: the stored form names the protection, and a blob this user cannot open (another
// user's, or damaged) reads as empty with a reason that does not carry the text.
TEST(Secrets, DpapiStoredFormAndABlobOfAnotherUser) {
    const QString stored = Secrets::protect(u"Пароль-2"_s);
    ASSERT_TRUE(stored.startsWith(QString::fromUtf16(Secrets::kDpapiPrefix)));
    // The prefix is cut off and the rest decoded from Base64, so that the change below hits the
    // encrypted bytes and not their text form.
    QByteArray blob = QByteArray::fromBase64(
        stored.mid(QString::fromUtf16(Secrets::kDpapiPrefix).size()).toLatin1());
    // Keeps the index eight bytes before the end within the blob.
    ASSERT_GT(blob.size(), 40);
    // Flips four bits of one byte. The blob keeps its length and prefix, so it is still taken as a
    // DPAPI value and fails only when opened.
    blob[blob.size() - 8] = char(blob[blob.size() - 8] ^ 0x55);
    const Secrets::Unprotected other = Secrets::unprotect(
        QString::fromUtf16(Secrets::kDpapiPrefix) + QString::fromLatin1(blob.toBase64()));
    EXPECT_FALSE(other.ok);
    EXPECT_TRUE(other.text.isEmpty());
    EXPECT_FALSE(other.reason.isEmpty());
    EXPECT_FALSE(other.reason.contains(u"Пароль"_s));
}
#endif
