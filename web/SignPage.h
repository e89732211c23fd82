#pragma once

#include "records/JobRecord.h"
#include "web/RecordSource.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"
#include "web/WebText.h"

#include <QByteArray>
#include <QString>

// A reviewer's signature of a record: the form under the record, and its POST. The password is
// asked at each signature, used for the one connection that signs as the reviewer's own login,
// and forgotten; the site keeps no login and no password.
class SignPage {
public:
    static constexpr int kMaxLoginLength = 63;  // PostgreSQL's longest name
    static constexpr int kMaxPasswordLength = 200;

    // The record's signatures, under its verdict; with "none yet" where it could be signed.
    static QString signatures(const JobRecord &record, bool signing);
    // The form under the record, when signing is on.
    static QString form(const JobRecord &record, const QByteArray &remoteUser,
                        WebText::Language language);
    static WebResponse answer(const WebRequest &request, const QByteArray &idText,
                              RecordSource &source, WebText::Language language);
};
