/*
 * Words signatures and signing results from the catalogue's signature texts. line builds a
 * signature's sentence from its meaning, signer and UTC time; refusal reuses line for a successful
 * signing and otherwise picks one text per status, adding the record number or the server's detail
 * where the text takes it. fault does the same for what the signature check found, and the small
 * functions give fixed headings.
 */
#include "texts/SignatureText.h"

#include "platform/MessageCatalogue.h"
#include "platform/SignatureMessageId.h"

namespace {

QString t(MessageId id) { return MessageCatalogue::text(id); }

}  // namespace

QString SignatureText::meaning(RecordSignature::Meaning meaning)
{
    switch (meaning) {
    case RecordSignature::Meaning::Reviewed:
        return t(SignatureMessageId::Reviewed);
    case RecordSignature::Meaning::Approved:
        return t(SignatureMessageId::Approved);
    case RecordSignature::Meaning::Rejected:
        return t(SignatureMessageId::Rejected);
    }
    // A meaning no case names gives empty text.
    return {};
}

QString SignatureText::line(const RecordSignature &signature)
{
    // To the minute, as a signature on paper is dated; the stored time keeps the milliseconds.
    const QString at = signature.signedAt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                       QStringLiteral(" UTC");
    // The three texts fill their placeholders in one pass, so a '%' in the signer's name is not
    // re-filled.
    return t(SignatureMessageId::SignedLine).arg(meaning(signature.meaning), signature.signer, at);
}

QString SignatureText::comment(const RecordSignature &signature)
{
    // No comment gives empty text, so callers can leave the line out.
    return signature.comment.isEmpty() ? QString()
                                       : t(SignatureMessageId::CommentLine).arg(signature.comment);
}

QString SignatureText::refusal(const SignResult &result)
{
    using S = SignResult::Status;
    // The record number as text, used by several of the messages below.
    const QString record = QString::number(result.recordId);
    switch (result.status) {
    case S::Signed:
        // A Signed status without a signature gives empty text.
        return result.signature ? t(SignatureMessageId::Signed).arg(record, line(*result.signature))
                                : QString();
    case S::NeedsServer:
        return t(SignatureMessageId::NeedsServer);
    case S::NotUpgraded:
        return t(SignatureMessageId::NotUpgraded);
    case S::LoginRequired:
        return t(SignatureMessageId::LoginRequired);
    case S::LoginRefused:
        return t(SignatureMessageId::LoginRefused);
    case S::Unreachable:
        // Trimming drops the whitespace around the server's detail, such as a trailing newline,
        // before it goes into the sentence.
        return t(SignatureMessageId::Unreachable).arg(result.detail.trimmed());
    case S::NotReviewer:
        return t(SignatureMessageId::NotReviewer);
    case S::NoSuchRecord:
        return t(SignatureMessageId::NoSuchRecord).arg(record);
    case S::WrongSha256:
        return t(SignatureMessageId::WrongSha256).arg(record);
    case S::RecordAltered:
        return t(SignatureMessageId::RecordAltered).arg(record);
    case S::CommentRequired:
        return t(SignatureMessageId::CommentRequired);
    case S::CommentTooLong:
        // The message states the limit, not the length of the refused comment.
        return t(SignatureMessageId::CommentTooLong).arg(RecordSignature::kMaxComment);
    case S::DatabaseError:
        return t(SignatureMessageId::DatabaseError).arg(result.detail.trimmed());
    }
    return {};
}

QString SignatureText::fault(const SignatureCheck &check)
{
    using F = SignatureCheck::Fault;
    // why starts with a valid text so it holds one even if no case below sets it.
    MessageId why = SignatureMessageId::FaultContentChanged;
    switch (check.fault) {
    case F::None:
        return {};
    case F::DatabaseError:
        // A database error gets its own message instead of the fault line.
        return t(SignatureMessageId::DatabaseError).arg(check.error.trimmed());
    case F::ContentChanged:
        why = SignatureMessageId::FaultContentChanged;
        break;
    case F::LinkBroken:
        why = SignatureMessageId::FaultLinkBroken;
        break;
    case F::HashChanged:
        why = SignatureMessageId::FaultHashChanged;
        break;
    case F::WrongRecord:
        why = SignatureMessageId::FaultWrongRecord;
        break;
    }
    // Chained arg calls fill the signature id, then the record id, then the fault's text.
    return t(SignatureMessageId::FaultLine).arg(check.signatureId).arg(check.recordId).arg(t(why));
}

QString SignatureText::heading() { return t(SignatureMessageId::Heading); }

QString SignatureText::none() { return t(SignatureMessageId::NoSignatures); }

QString SignatureText::more(int count) { return t(SignatureMessageId::MoreSignatures).arg(count); }
