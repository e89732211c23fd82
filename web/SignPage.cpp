/*
 * Builds the signing parts of a record page and takes the signing POST. signatures() and form()
 * return HTML fragments that the record page places under the record. answer() checks the posted
 * fields with a ParamReader, signs through RecordSigner on the request's own thread, and then
 * either redirects with 303 or turns the refusal into an error page whose status comes from
 * statusOf. On every path past parameter parsing, the password string is overwritten with zero
 * characters before answer() returns.
 */
#include "web/SignPage.h"

#include "records/RecordSigner.h"
#include "texts/SignatureText.h"
#include "web/Html.h"
#include "web/PageFrame.h"
#include "web/ParamReader.h"
#include "web/RecordPage.h"
#include "web/WebLanguage.h"

#include <QRegularExpression>

namespace {

// The HTTP status of a refused signing: the form's fault 400, the login's 403, the record's 404
// or 409, the server's 503.
int statusOf(SignResult::Status status)
{
    using S = SignResult::Status;
    switch (status) {
    case S::Signed:
        return 303;
    case S::LoginRequired:
    case S::CommentRequired:
    case S::CommentTooLong:
    case S::WrongSha256:
        return 400;
    case S::LoginRefused:
    case S::NotReviewer:
    case S::NeedsServer:
    case S::NotUpgraded:
        return 403;
    case S::NoSuchRecord:
        return 404;
    case S::RecordAltered:
        return 409;
    // Unreachable and DatabaseError leave the switch and get 503, as does any status value not
    // listed here; Signed's 303 matches the redirect that answer() builds itself.
    case S::Unreachable:
    case S::DatabaseError:
        break;
    }
    return 503;
}

}  // namespace

QString SignPage::signatures(const JobRecord &r, bool signing)
{
    // With no signatures and signing off, nothing is written, not even the heading; with signing
    // on, an empty list still gets the heading and a "none" line, so the reader sees where a
    // signature would go.
    if (r.signatures.isEmpty() && !signing)
        return {};
    QString h = QStringLiteral("<h2>%1</h2>\n").arg(Html::escape(SignatureText::heading()));
    if (r.signatures.isEmpty()) {
        h += QStringLiteral("<p>%1</p>\n").arg(Html::escape(SignatureText::none()));
    } else {
        h += QStringLiteral("<ul class=\"signatures\">\n");
        for (const RecordSignature &s : r.signatures) {
            const QString comment = SignatureText::comment(s);
            // Each signature is one item: its line in bold, then its comment after a <br> only
            // when the comment is not empty; both texts are escaped.
            h += QStringLiteral("<li><strong>%1</strong>%2</li>\n")
                     .arg(Html::escape(SignatureText::line(s)),
                          comment.isEmpty() ? QString()
                                            : QStringLiteral("<br>%1").arg(Html::escape(comment)));
        }
        h += QStringLiteral("</ul>\n");
    }
    return h;
}

QString SignPage::form(const JobRecord &r, const QByteArray &remoteUser, WebText::Language language)
{
    const auto say = [language](WebText::Id id) {
        return Html::escape(WebText::text(id, language));
    };
    QString h;
    // A plain form: the record's hash goes with it, so a signature names what the reviewer saw.
    h += QStringLiteral(
             "<form class=\"sign\" method=\"post\" action=\"/record/%1/sign\" "
             "autocomplete=\"off\"><fieldset><legend>%2</legend>\n"
             "<input type=\"hidden\" name=\"sha256\" value=\"%3\">\n"
             "<label>%4 <select name=\"meaning\">")
             .arg(r.id)
             .arg(say(WebText::SignTitle), Html::escape(r.sha256), say(WebText::SignMeaning));
    // The option value is the meaning's word, which answer() checks against the same meanings()
    // list; the visible label is the localized text.
    for (const RecordSignature::Meaning m : RecordSignature::meanings())
        h += QStringLiteral("<option value=\"%1\">%2</option>")
                 .arg(Html::escape(RecordSignature::word(m)),
                      Html::escape(SignatureText::meaning(m)));
    // The maxlength values come from the same constants that answer() enforces, so the browser's
    // limits and the server's agree. The login field is prefilled with the remote user, cut to
    // kMaxLoginLength bytes and escaped.
    h += QStringLiteral(
             "</select></label>\n<label>%1<br><textarea name=\"comment\" rows=\"3\" "
             "cols=\"60\" maxlength=\"%2\"></textarea></label>\n"
             "<label>%3 <input name=\"login\" maxlength=\"%4\" value=\"%5\" "
             "autocomplete=\"username\"></label>\n"
             "<label>%6 <input type=\"password\" name=\"password\" maxlength=\"%7\" "
             "autocomplete=\"current-password\"></label>\n"
             "<button type=\"submit\">%8</button>\n</fieldset></form>\n")
             .arg(say(WebText::SignComment))
             .arg(RecordSignature::kMaxComment)
             .arg(say(WebText::SignLogin))
             .arg(kMaxLoginLength)
             .arg(Html::escape(QString::fromUtf8(remoteUser.left(kMaxLoginLength))))
             .arg(say(WebText::SignPassword))
             .arg(kMaxPasswordLength)
             .arg(say(WebText::SignButton));
    return h;
}

WebResponse SignPage::answer(const WebRequest &request, const QByteArray &idText,
                             RecordSource &source, WebText::Language language)
{
    ParamReader p(request.params,
                  {QStringLiteral("sha256"), QStringLiteral("meaning"), QStringLiteral("comment"),
                   QStringLiteral("login"), QStringLiteral("password")},
                  language);
    // A path number that does not parse gives 404, and at most 40 bytes of it are echoed in the
    // message.
    const std::optional<qint64> id = RecordPage::parseId(idText);
    if (!id)
        return PageFrame::error(404,
                                WebText::text(WebText::NoSuchRecordText, language)
                                    .arg(QString::fromUtf8(idText.left(40))),
                                language);
    // Each 400 and refusal page links back to the record itself.
    const QString back = QStringLiteral("/record/%1").arg(*id);
    QStringList words;
    for (const RecordSignature::Meaning m : RecordSignature::meanings())
        words << RecordSignature::word(m);
    const std::optional<QString> sha256 = p.hash(QStringLiteral("sha256"));
    const std::optional<QString> meaning = p.word(QStringLiteral("meaning"), words);
    const QString comment =
        p.text(QStringLiteral("comment"), RecordSignature::kMaxComment, true).value_or(QString());
    const std::optional<QString> login = p.text(QStringLiteral("login"), kMaxLoginLength);
    // The login must be non-empty and use only these characters; "j.doe@plant" passes, while "j
    // doe" fails with the unknown-word message.
    static const QRegularExpression loginForm(QStringLiteral("^[A-Za-z0-9_.@-]+$"));
    if (login && !loginForm.match(*login).hasMatch())
        p.fail(WebText::text(WebText::UnknownWord, language).arg(QStringLiteral("login"), *login));
    QString password = p.text(QStringLiteral("password"), kMaxPasswordLength).value_or(QString());
    // The check runs only while the reader is still ok, so only the first missing field is
    // reported; comment is not required and defaults to an empty string.
    for (const char *needed : {"sha256", "meaning", "login", "password"}) {
        if (p.ok() && !p.has(QLatin1String(needed)))
            p.fail(WebText::text(WebText::MissingParameter, language).arg(QLatin1String(needed)));
    }
    // The password is cleared even when the form is refused, before any error page is built.
    if (!p.ok()) {
        password.fill(QChar(0));
        return PageFrame::error(400, p.error(), language, back);
    }
    // Blocking: its own connection as the reviewer, on this request's thread.
    const SignResult result = RecordSigner::sign(source.config(), *login, password, *id, *sha256,
                                                 *RecordSignature::meaningFrom(*meaning), comment);
    // The characters are overwritten in place before the string is released, so the plain password
    // does not stay in that buffer.
    password.fill(QChar(0));
    password.clear();
    if (result.ok()) {
        // Post, redirect, get: a reload of the record page never signs twice.
        WebResponse r;
        r.status = 303;
        r.headers.append({"Location", "/record/" + QByteArray::number(*id)});
        r.contentType = "text/plain; charset=utf-8";
        r.body = WebText::text(WebText::SignDone, language).toUtf8();
        return r;
    }
    // The Scope holds the process-wide catalogue in the reader's language while the refusal text
    // is built.
    WebLanguage::Scope scope(language);
    return PageFrame::error(statusOf(result.status), SignatureText::refusal(result), language,
                            back);
}
