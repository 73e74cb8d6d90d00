// Makes LogHelp (with BaseLog, IOSLog and AndroidLog) and DataAnalysisToSDK
// visible to every script state created from now on.
#pragma once

namespace citadel::diagnostics {

void RegisterReportingBindings();

}  // namespace citadel::diagnostics
