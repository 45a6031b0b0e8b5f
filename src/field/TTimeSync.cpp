/*
 * Sends the terminal the computer's time in one 9-byte frame and switches itself off on any
 * answer.
 */
#include "TTimeSync.h"

#include "TClock.h"

int TTimeSync::MakeRequest(std::uint8_t *place)
{
    const QDateTime now = TClock::now();
    const QDate d = now.date();
    const QTime t = now.time();
    place[0] = addressByte();
    place[1] = FunctionCode;
    place[2] = static_cast<std::uint8_t>(t.hour());
    place[3] = static_cast<std::uint8_t>(t.minute());
    place[4] = static_cast<std::uint8_t>(t.second());
    place[5] = static_cast<std::uint8_t>(d.day());
    place[6] = static_cast<std::uint8_t>(d.month());
    // The year goes as two bytes: its last two digits first, then its century.
    place[7] = static_cast<std::uint8_t>(d.year() % 100);
    place[8] = static_cast<std::uint8_t>(d.year() / 100);
    return FrameBytes;
}

void TTimeSync::HandleResponse(const std::uint8_t *, int)
{
    // The answer is not examined; clearing m_active ends the attempt.
    m_active = false;
}
