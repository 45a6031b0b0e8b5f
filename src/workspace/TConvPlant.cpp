#include "TConvPlant.h"

#include "TSheduler.h"
#include "TStaff.h"

TConvPlant::TConvPlant() : m_sheduler(std::make_unique<TSheduler>()), m_staff(std::make_unique<TStaff>()) {}

TConvPlant::~TConvPlant() = default;

void TConvPlant::LoadPlant() {}

void TConvPlant::LoadReportPlant() {}

void TConvPlant::Bind(TConvField *) {}
