// The test programs' shared headers: the workstation's common Qt headers and GoogleTest (QtTest differs per
// folder: its build-folder macro would refuse the compiled header).
#pragma once
#ifdef __cplusplus
#include <QuarvelPch.h>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#endif
