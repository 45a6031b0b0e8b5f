// The shared headers of the test programs built without the widgets.
#pragma once
#ifdef __cplusplus
#include <QuarvelPchCore.h>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#endif
