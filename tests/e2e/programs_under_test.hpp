// The programs under test, as the build placed them: test_radar_lock with the real controller,
// the same test program source linked with each controller double, and the user programs that
// get their main from qor::harness_main.
#pragma once

namespace qor::e2e {

inline constexpr const char* RealProgram = QOR_E2E_PROGRAM_REAL;
inline constexpr const char* WrongValueProgram = QOR_E2E_PROGRAM_WRONG_VALUE;
inline constexpr const char* NanProgram = QOR_E2E_PROGRAM_NAN;
inline constexpr const char* ValueErrorProgram = QOR_E2E_PROGRAM_VALUE_ERROR;
inline constexpr const char* ForeignExceptionProgram = QOR_E2E_PROGRAM_FOREIGN_EXCEPTION;
inline constexpr const char* InterruptibleProgram = QOR_E2E_PROGRAM_INTERRUPTIBLE;
inline constexpr const char* UserProgram = QOR_E2E_PROGRAM_USER;
inline constexpr const char* FormsProgram = QOR_E2E_PROGRAM_FORMS;
inline constexpr const char* PortedProgram = QOR_E2E_PROGRAM_PORTED;

}  // namespace qor::e2e
