/*
 * Checks records one at a time against the hash kept from the last record that passed, starting
 * from the genesis hash; the first failure is kept with that record's id and uuid.
 */
#include "records/ChainWalk.h"

bool ChainWalk::step(const JobRecord &r, bool readable)
{
    ChainCheck::Fault fault = ChainCheck::Fault::None;
    // The checks run in this order and only the first that fails is reported; an unreadable record
    // is never hashed.
    if (!readable)
        fault = ChainCheck::Fault::Unreadable;
    else if (r.computeContentSha256() != r.contentSha256)
        fault = ChainCheck::Fault::ContentChanged;
    else if (r.prevSha256 != m_previous)
        fault = ChainCheck::Fault::LinkBroken;
    else if (JobRecord::chainSha256(r.prevSha256, r.contentSha256) != r.sha256)
        fault = ChainCheck::Fault::HashChanged;
    if (fault != ChainCheck::Fault::None) {
        m_result.fault = fault;
        m_result.recordId = r.id;
        m_result.uuid = r.uuid;
        return false;
    }
    // Only a record that passes moves the link forward and adds to the count.
    m_previous = r.sha256;
    ++m_result.checked;
    return true;
}

void ChainWalk::failed(const QString &error)
{
    m_result.fault = ChainCheck::Fault::DatabaseError;
    m_result.error = error;
}
