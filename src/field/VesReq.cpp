/*
 * Inert defaults: nothing to send, answers and bus events ignored, and no stored data.
 */
#include "VesReq.h"

VesReq::~VesReq() = default;

int VesReq::MakeRequest(std::uint8_t *)
{
    return 0;
}

void VesReq::HandleResponse(const std::uint8_t *, int) {}

bool VesReq::GetData(void *, int, int, int) const
{
    return false;
}

void VesReq::OnBusEvent(int) {}
