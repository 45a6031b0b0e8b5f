/*
 * now() calls the stored source function, or reads the system clock while that function is empty.
 */
#include "TClock.h"

namespace {
TClock::Source &source()
{
    static TClock::Source s;
    return s;
}
} // namespace

QDateTime TClock::now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

void TClock::setSource(Source src)
{
    source() = std::move(src);
}
