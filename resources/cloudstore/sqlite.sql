-- Cloud tables on SQLite. Every table has a 64-bit row id and a hidden owner (the login
-- that wrote the row); the store applies the owner rules in its statements.
CREATE TABLE IF NOT EXISTS "PedalzonRider" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "email" TEXT, "computerId" TEXT, "riderId" TEXT, "riderInfo" TEXT, "workoutplanInfo" TEXT,
  "lastUpdate" TEXT, "versionNr" TEXT, "allowSync" TEXT, "linkedRiderId" TEXT, "hwInfo" TEXT);
CREATE TABLE IF NOT EXISTS "PedalzonPlatformTokens" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "email" TEXT, "Strava" TEXT, "TrainingPeaks" TEXT, "Garmin" TEXT, "Polar" TEXT, "Tredict" TEXT,
  "Intervals" TEXT, "SpeedVille" TEXT, "PushingLimits" TEXT, "Runalyze" TEXT, "2Peak" TEXT,
  "Suunto" TEXT, "FinalSurge" TEXT, "Athletica" TEXT, "TrainerDay" TEXT, "Wahoo" TEXT,
  "Coros" TEXT, "Humango" TEXT, "Xert" TEXT, "MapMyTracks" TEXT);
CREATE TABLE IF NOT EXISTS "PedalzonLeaderboard" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "event" TEXT, "riderID" TEXT, "email" TEXT, "riderName" TEXT, "gender" TEXT,
  "minRatio" INTEGER, "maxRatio" INTEGER, "nettoDuration" INTEGER, "bruttoDuration" INTEGER,
  "workoutDate" TEXT);
CREATE TABLE IF NOT EXISTS "cloudExercises" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "uploadDownloadKey" TEXT, "pdzxFilename" TEXT, "pdzpFilename" TEXT, "author" TEXT,
  "adminKey" TEXT, "originalFilename" TEXT, "uploaded" TEXT);
CREATE TABLE IF NOT EXISTS "cloudExercisesContent" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "cloudExercisesID" INTEGER, "contentType" INTEGER, "contentString" TEXT, "contentOrder" INTEGER);
CREATE TABLE IF NOT EXISTS "cloudGroupSession" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "sessionCode" TEXT, "isHost" BOOLEAN, "startTime" TEXT, "computerName" TEXT, "hostName" TEXT,
  "userName" TEXT, "userInfo" TEXT, "userStatus" INTEGER, "currentTimeStampZulu" TEXT,
  "currentDuration" INTEGER, "sessionStatus" INTEGER, "distance" INTEGER, "distanceTime" INTEGER,
  "videoChat" TEXT, "videoChatModeratorCode" TEXT);
CREATE TABLE IF NOT EXISTS "cloudRaceEvent" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "password" TEXT, "eventName" TEXT, "eventDate" TEXT, "maxLanes" INTEGER, "lastRefresh" TEXT,
  "nextRunID" INTEGER);
CREATE TABLE IF NOT EXISTS "cloudRaceCategories" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "eventID" INTEGER, "categoryName" TEXT);
CREATE TABLE IF NOT EXISTS "cloudRaceRun" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "eventID" INTEGER, "raceID" TEXT, "raceCode" TEXT, "startTime" TEXT, "categoryID" INTEGER);
CREATE TABLE IF NOT EXISTS "cloudRaceAthlete" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "owner" TEXT NOT NULL,
  "eventID" INTEGER, "runID" INTEGER, "categoryID" INTEGER, "firstName" TEXT, "lastName" TEXT,
  "club" TEXT, "gender" TEXT, "bib" TEXT, "weight" TEXT, "lane" INTEGER, "resultTime" INTEGER);
