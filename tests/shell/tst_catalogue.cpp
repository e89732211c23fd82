/*
 * Checks the message catalogue against its table. Chosen ids must give exact English and Japanese
 * texts, both when the language is passed in and through the current language set with
 * setLanguage. Every table entry and every named id must be unique and have non-empty text in both
 * languages, with the same placeholders in each. Unknown numbers give empty text, a locale picks
 * the language, and texts that fill in a count must read correctly for one. setLanguage changes a
 * setting that later calls share, so texts sets English again as its last step.
 */
#include "platform/MessageCatalogue.h"
#include "platform/MessageTable.h"

#include <QtTest>

class tst_catalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void texts_data();
    void texts();
    void everyEntryOnceInBothLanguages();
    void everyNamedIdInBothLanguages();
    void unknownIdIsEmpty();
    void languageFromLocale_data();
    void languageFromLocale();
    void message452LineBreak();
    void countOfOneReadsRight_data();
    void countOfOneReadsRight();
};

// Rows are named by message number. Each row gives the id and the exact English and Japanese text,
// including the &-marked menu keys and the CRLF in 452.
void tst_catalogue::texts_data()
{
    QTest::addColumn<MessageId>("id");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("japanese");
    QTest::newRow("1") << MessageId::Title << "KURVIX-7"
                       << "KURVIX-7";
    QTest::newRow("2") << MessageId::Maker << "VORTAL SYSTEMS CO., LTD."
                       << "ヴォータルシステムズ株式会社";
    QTest::newRow("3") << MessageId::MenuFile << "File(&F)"
                       << "ファイル(&F)";
    QTest::newRow("4") << MessageId::MenuUpload << "Reading all values from LNZP(&U)"
                       << "LNZP→全設定値読取り(&U)";
    QTest::newRow("5") << MessageId::MenuDownload << "Writing all values to LNZP(&D)"
                       << "LNZP←全設定値書込み(&D)";
    QTest::newRow("13") << MessageId::MenuSetting << "Setting(&V)"
                        << "設定(&V)";
    QTest::newRow("15") << MessageId::MenuHelp << "Help(&H)"
                        << "ヘルプ(&H)";
    QTest::newRow("41") << MessageId::MainTab << "Main display"
                        << "メイン画面";
    QTest::newRow("56") << MessageId::AlreadyRunning << "This software has already been started."
                        << "本コンソールソフトは、既に起動しています。";
    QTest::newRow("95") << MessageId::AskClose << "Do you want to close the program?"
                        << "本コンソールソフトを終了します。よろしいですか？";
    QTest::newRow("279")
        << MessageId::WrongModel
        << "Connected unit doesn't match unit information. Please check the connected unit."
        << "接続している変換器の機種情報が違います。機種を確認してください。";
    QTest::newRow("452")
        << MessageId::KeysInOperation
        << "The converter\r\n keys are being operated. Set values cannot be changed."
        << "変換器側でキー操作中です。設定値の変更は出来ません。";
    QTest::newRow("512") << MessageId::AskDownload
                         << "Do you want to downoad the Main display data to the LNZP?"
                         << "メイン画面上の設定データを、LNZP にダウンロードしますか？";
    QTest::newRow("559") << MessageId::CheckInput << "Check the input value."
                         << "入力値を確認してください。";
    // The report of a bulk job: what is known of each item.
    QTest::newRow("902") << MessageId::ValuesWritten
                         << "%1 of 50 values were confirmed written to LNZP."
                         << "LNZP へ 50 個中 %1 個の設定値の書込みを確認しました。";
    QTest::newRow("1200") << MessageId::NotConfirmed << "Not confirmed:"
                          << "書込みを確認できなかった設定値:";
    QTest::newRow("1201") << MessageId::NoValidReply << "no valid reply"
                          << "有効な応答なし";
    QTest::newRow("1202") << MessageId::ConfirmedByReadBack << "confirmed by the read-back"
                          << "読み戻しで書込みを確認";
    QTest::newRow("1203") << MessageId::NotReadBack << "Not read back:"
                          << "読み戻せなかった設定値:";
    QTest::newRow("1204") << MessageId::MoreItems << "and %1 more items"
                          << "ほか %1 項目";
}

// Each row is checked with the language passed in, then through the current language. It ends on
// English, so the shared setting is left as the other tests expect it.
void tst_catalogue::texts()
{
    QFETCH(MessageId, id);
    QFETCH(QString, english);
    QFETCH(QString, japanese);
    QCOMPARE(MessageCatalogue::text(id, MessageCatalogue::Language::English), english);
    QCOMPARE(MessageCatalogue::text(id, MessageCatalogue::Language::Japanese), japanese);
    MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    QCOMPARE(MessageCatalogue::text(id), japanese);
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    QCOMPARE(MessageCatalogue::text(id), english);
}

// Walks the raw table instead of calling text(), so a second entry with a number already seen is
// caught, although text() returns a single string per id.
void tst_catalogue::everyEntryOnceInBothLanguages()
{
    QSet<int> seen;
    for (std::size_t i = 0; i < kMessageTableSize; ++i) {
        const MessageEntry &e = kMessageTable[i];
        const QString id = QString::number(e.id);
        QVERIFY2(!seen.contains(e.id), qPrintable("id given twice: " + id));
        seen.insert(e.id);
        // A null pointer and an empty string both fail: the pointer is tested first, then its
        // first character.
        QVERIFY2(e.english && *e.english, qPrintable("no English text: " + id));
        QVERIFY2(e.japanese && *e.japanese, qPrintable("no Japanese text: " + id));
        // The same placeholders in both, so either language takes the same arguments.
        static const QRegularExpression placeholder(QStringLiteral("%\\d"));
        // Placeholders are collected into lists and sorted rather than compared in place, because
        // word order differs between the languages. For example, 902 has %1 at the start in
        // English and mid-sentence in Japanese, and both lists sort to just %1. A repeated
        // placeholder is counted each time it appears.
        QStringList en, ja;
        for (auto m = placeholder.globalMatch(QString::fromUtf8(e.english)); m.hasNext();)
            en << m.next().captured();
        for (auto m = placeholder.globalMatch(QString::fromUtf8(e.japanese)); m.hasNext();)
            ja << m.next().captured();
        en.sort();
        ja.sort();
        QVERIFY2(en == ja, qPrintable("placeholders differ: " + id));
    }
}

void tst_catalogue::everyNamedIdInBothLanguages()
{
    // Code names its texts; a name without a text, or two names for one number, is a slip.
    QSet<quint16> numbers;
    // Each named id is cast to quint16, which gives the number used both in the failure text and
    // in the duplicate check.
    for (MessageId id : kNamedMessageIds) {
        const QString number = QString::number(quint16(id));
        QVERIFY2(!numbers.contains(quint16(id)), qPrintable("named twice: " + number));
        numbers.insert(quint16(id));
        QVERIFY2(!MessageCatalogue::text(id, MessageCatalogue::Language::English).isEmpty(),
                 qPrintable("no English text: " + number));
        QVERIFY2(!MessageCatalogue::text(id, MessageCatalogue::Language::Japanese).isEmpty(),
                 qPrintable("no Japanese text: " + number));
    }
}

// 42 and 453 are one past the listed ids 41 and 452, and 65535 is the largest quint16. The
// one-argument text() is used, so the current language applies.
void tst_catalogue::unknownIdIsEmpty()
{
    for (quint16 id : {0, 19, 42, 453, 65535})
        QVERIFY(MessageCatalogue::text(id).isEmpty());
}

// Among these rows, only ja_JP must give Japanese. Another language and the C locale must give
// English.
void tst_catalogue::languageFromLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("japanese");
    QTest::newRow("ja_JP") << "ja_JP" << true;
    QTest::newRow("en_US") << "en_US" << false;
    QTest::newRow("de_DE") << "de_DE" << false;
    QTest::newRow("C") << "C" << false;
}

void tst_catalogue::languageFromLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, japanese);
    QCOMPARE(MessageCatalogue::languageFor(QLocale(locale)) == MessageCatalogue::Language::Japanese,
             japanese);
}

// Splitting on CRLF must give exactly two parts, so the English text has one break, and the second
// part keeps its leading space. The Japanese text must hold no line feed at all.
void tst_catalogue::message452LineBreak()
{
    const QString en =
        MessageCatalogue::text(MessageId::KeysInOperation, MessageCatalogue::Language::English);
    QCOMPARE(en.split(QStringLiteral("\r\n")).size(), 2);
    QVERIFY(en.split(QStringLiteral("\r\n")).at(1).startsWith(QLatin1Char(' ')));
    QVERIFY(
        !MessageCatalogue::text(MessageId::KeysInOperation, MessageCatalogue::Language::Japanese)
             .contains(QLatin1Char('\n')));
}

void tst_catalogue::countOfOneReadsRight_data()
{
    QTest::addColumn<MessageId>("id");
    QTest::addColumn<QString>("one");  // the English text with every count 1
    QTest::newRow("records waiting")
        << MessageId::RecordsWaiting
        << "Records waiting in the local spool: 1. \"kurvix7-cli history push\" moves them to "
           "the shared database.";
    QTest::newRow("chain intact") << MessageId::ChainIntact
                                  << "The chain is intact; records checked: 1.";
    QTest::newRow("records pushed")
        << MessageId::RecordsPushed
        << "Records moved to the shared database: 1; still in the local spool: 1.";
    QTest::newRow("spool pushed") << MessageId::SpoolPushed
                                  << "Records moved from the local spool to the shared "
                                     "database: 1.";
}

// A count filled in says the right thing for one as for many: never "1 records".
void tst_catalogue::countOfOneReadsRight()
{
    QFETCH(MessageId, id);
    QFETCH(QString, one);
    const QString template_ = MessageCatalogue::text(id, MessageCatalogue::Language::English);
    // QString::arg replaces only the lowest-numbered placeholder, so a text holding %1 and %2
    // needs a second call. For example, RecordsPushed with n = 1 gets 1 in both places, which
    // matches its row.
    const auto filled = [&template_](int n) {
        QString text = template_.arg(n);
        return text.contains(QStringLiteral("%2")) ? text.arg(n) : text;
    };
    // Matches a lone 1 followed by a plural word, such as "1 records". There is no word boundary
    // inside "21", so "21 records" does not match.
    static const QRegularExpression oneThenPlural(QStringLiteral("\\b1 [a-z]+s\\b"));
    QVERIFY2(!oneThenPlural.match(filled(1)).hasMatch(), qPrintable(filled(1)));
    QCOMPARE(filled(1), one);
    // With 12 the number must appear in full, so a placeholder left unfilled is caught.
    QVERIFY(filled(12).contains(QStringLiteral("12")));
}

QTEST_MAIN(tst_catalogue)
#include "tst_catalogue.moc"
