#pragma once
// Today's Plan, Tredict and SpeedVille: the download procedure with the token rules, zones,
// list requests, grids and fetches of their own (DownloadOwnSteps.cpp).

#include <memory>

class PlanDownloads;
struct DownloadCall;

void runOwnSteps(PlanDownloads& downloads, const std::shared_ptr<DownloadCall>& call);
