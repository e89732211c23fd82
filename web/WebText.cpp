/*
 * Looks up each interface text by its id in one table that holds an English and a Japanese string
 * side by side, and returns the one for the asked language as a QString. The table is a constexpr
 * array sized by WebText::kCount and indexed by the id's numeric value, so adding a text means
 * adding its id to the enum and its pair at the same position here. Texts with %1, %2 or %3 are
 * templates that callers fill with QString::arg, as YieldPage does with the database error. The
 * Japanese side keeps the same placeholders, so either language takes the same arguments. Any
 * language other than Japanese gets English.
 */
#include "web/WebText.h"

#include <array>

namespace {

// One text in both languages; the members point at string literals with static storage, so the
// table holds no copies and can be constexpr.
struct Pair {
    // Both members are read as UTF-8 by text().
    const char *en;
    const char *ja;
};

// In the order of WebText::Id.
constexpr std::array<Pair, WebText::kCount> kTexts{{
    {"KURVIX-7 job records", "KURVIX-7 作業記録"},
    {"Records", "記録一覧"},
    {"Yield", "歩留まり"},
    {"Chain check", "チェーン検査"},
    {"Filter", "絞り込み"},
    {"Port", "ポート"},
    {"Since", "開始日時"},
    {"Outcome", "結果"},
    {"Origin", "実行元"},
    {"Line job (SHA-256 of its file)", "ライン作業 (ファイルの SHA-256)"},
    {"any", "すべて"},
    {"Show", "表示"},
    {"Clear", "解除"},
    {"Older records", "さらに古い記録"},
    {"Newest records", "最新の記録"},
    {"No record matches.", "該当する記録はありません。"},
    {"Download CSV", "CSV をダウンロード"},
    {"Download JSON lines (for the verifier)", "JSON 行をダウンロード (検証スクリプト用)"},
    {"Record %1", "記録 %1"},
    {"Verdict", "判定"},
    {"Performed by", "実施者"},
    {"Hashes", "ハッシュ"},
    {"Content", "内容"},
    {"Previous record", "前の記録"},
    {"This record", "この記録"},
    {"Graph", "グラフ"},
    {"Certificate (PDF)", "証明書 (PDF)"},
    {"Unit %1", "ユニット %1"},
    {"Every job on this unit", "このユニットの全作業"},
    {"As found against the previous job's as left", "前回作業の調整後と今回の調整前の差"},
    {"Largest drift", "最大ドリフト"},
    {"no earlier job", "以前の作業なし"},
    {"no as-found values", "調整前の値なし"},
    {"Yield of the line station", "ラインステーションの歩留まり"},
    {"Days", "日数"},
    {"Day (UTC)", "日 (UTC)"},
    {"Jobs", "作業数"},
    {"Passed", "合格"},
    {"Failed", "不合格"},
    {"Yield", "歩留まり"},
    {"Failures by reason", "不合格の理由"},
    {"Reason", "理由"},
    {"Count", "件数"},
    {"Per line job", "ライン作業ごと"},
    {"written without read-back", "読み返しなしで書き込み"},
    {"The chain of records", "記録のチェーン"},
    {"Bad request", "不正な要求"},
    {"Not found", "見つかりません"},
    {"Method not allowed", "許可されていないメソッド"},
    {"Forbidden", "許可されていません"},
    {"The record has changed", "記録が変更されています"},
    {"Request too large", "要求が大きすぎます"},
    {"The records cannot be reached", "記録に接続できません"},
    {"Server error", "サーバーエラー"},
    {"The records cannot be read: %1", "記録を読み出せません: %1"},
    {"Unknown parameter: %1", "不明なパラメーター: %1"},
    {"Parameter %1 is given more than once", "パラメーター %1 が複数回指定されています"},
    {"Parameter %1 is not UTF-8 text", "パラメーター %1 が UTF-8 のテキストではありません"},
    {"Parameter %1 is too long (at most %2 characters)",
     "パラメーター %1 が長すぎます (最大 %2 文字)"},
    {"Parameter %1 holds a control character", "パラメーター %1 に制御文字が含まれています"},
    {"Parameter %1 must be a whole number from %2 to %3",
     "パラメーター %1 は %2 から %3 までの整数で指定してください"},
    {"Parameter %1 needs a date: 2026-12-01 or 2026-12-01T08:00 (UTC)",
     "パラメーター %1 には日付が必要です: 2026-12-01 または 2026-12-01T08:00 (UTC)"},
    {"Parameter %1: unknown word %2", "パラメーター %1: 不明な語 %2"},
    {"Parameter %1 must be 64 hexadecimal digits",
     "パラメーター %1 は 16 進数 64 桁で指定してください"},
    {"Parameter %1 holds characters no port name has",
     "パラメーター %1 にポート名にない文字が含まれています"},
    {"Parameter %1 is needed", "パラメーター %1 が必要です"},
    {"There is no record %1.", "記録 %1 はありません。"},
    {"Record %1 cannot be read.", "記録 %1 を読み出せません。"},
    {"ok", "正常"},
    {"Item", "項目"},
    {"Records older than %1", "記録 %1 より古い記録"},
    {"Back to the records", "記録一覧に戻る"},
    {"Back to the record", "記録に戻る"},
    {"line station writes only", "ラインステーションの書き込みのみ"},
    {"Sign this record", "この記録に署名"},
    {"Meaning", "署名の意味"},
    {"Comment (needed to reject)", "コメント (却下には必須)"},
    {"Reviewer's login", "レビュアーのログイン名"},
    {"Password", "パスワード"},
    {"Sign", "署名する"},
    {"Signed.", "署名しました。"},
    {"Signing is off on this site.", "このサイトでは署名は無効です。"},
}};

}  // namespace

// The id's value is its row in the table.
QString WebText::text(Id id, Language language)
{
    // at() checks the index against the array's size and throws std::out_of_range for an id
    // outside the table instead of reading past it.
    const Pair &p = kTexts.at(std::size_t(id));
    // A new QString is decoded from the literal on each call; nothing is cached.
    return QString::fromUtf8(language == Language::Japanese ? p.ja : p.en);
}
