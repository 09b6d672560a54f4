-- Cloud tables on PostgreSQL, applied by an administrator. Each person logs in with a
-- login of their own in group pedalzon_user; row-level security keeps rows to their owner.
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'pedalzon_user') THEN
    CREATE ROLE pedalzon_user NOLOGIN;
  END IF;
END $$;
CREATE TABLE IF NOT EXISTS "PedalzonRider" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "email" TEXT COLLATE "C",
  "computerId" TEXT COLLATE "C",
  "riderId" TEXT COLLATE "C",
  "riderInfo" TEXT COLLATE "C",
  "workoutplanInfo" TEXT COLLATE "C",
  "lastUpdate" TEXT COLLATE "C",
  "versionNr" TEXT COLLATE "C",
  "allowSync" TEXT COLLATE "C",
  "linkedRiderId" TEXT COLLATE "C",
  "hwInfo" TEXT COLLATE "C");
ALTER TABLE "PedalzonRider" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "PedalzonRider" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "PedalzonRider_ID_seq" TO pedalzon_user;
CREATE TABLE IF NOT EXISTS "PedalzonPlatformTokens" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "email" TEXT COLLATE "C",
  "Strava" TEXT COLLATE "C",
  "TrainingPeaks" TEXT COLLATE "C",
  "Garmin" TEXT COLLATE "C",
  "Polar" TEXT COLLATE "C",
  "Tredict" TEXT COLLATE "C",
  "Intervals" TEXT COLLATE "C",
  "SpeedVille" TEXT COLLATE "C",
  "PushingLimits" TEXT COLLATE "C",
  "Runalyze" TEXT COLLATE "C",
  "2Peak" TEXT COLLATE "C",
  "Suunto" TEXT COLLATE "C",
  "FinalSurge" TEXT COLLATE "C",
  "Athletica" TEXT COLLATE "C",
  "TrainerDay" TEXT COLLATE "C",
  "Wahoo" TEXT COLLATE "C",
  "Coros" TEXT COLLATE "C",
  "Humango" TEXT COLLATE "C",
  "Xert" TEXT COLLATE "C",
  "MapMyTracks" TEXT COLLATE "C");
ALTER TABLE "PedalzonPlatformTokens" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "PedalzonPlatformTokens" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "PedalzonPlatformTokens_ID_seq" TO pedalzon_user;
CREATE TABLE IF NOT EXISTS "PedalzonLeaderboard" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "event" TEXT COLLATE "C",
  "riderID" TEXT COLLATE "C",
  "email" TEXT COLLATE "C",
  "riderName" TEXT COLLATE "C",
  "gender" TEXT COLLATE "C",
  "minRatio" BIGINT,
  "maxRatio" BIGINT,
  "nettoDuration" BIGINT,
  "bruttoDuration" BIGINT,
  "workoutDate" TEXT COLLATE "C");
ALTER TABLE "PedalzonLeaderboard" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "PedalzonLeaderboard" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "PedalzonLeaderboard_ID_seq" TO pedalzon_user;
CREATE TABLE IF NOT EXISTS "cloudExercises" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "uploadDownloadKey" TEXT COLLATE "C",
  "pdzxFilename" TEXT COLLATE "C",
  "pdzpFilename" TEXT COLLATE "C",
  "author" TEXT COLLATE "C",
  "adminKey" TEXT COLLATE "C",
  "originalFilename" TEXT COLLATE "C",
  "uploaded" TEXT COLLATE "C");
ALTER TABLE "cloudExercises" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "cloudExercises" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "cloudExercises_ID_seq" TO pedalzon_user;
CREATE TABLE IF NOT EXISTS "cloudExercisesContent" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "cloudExercisesID" BIGINT,
  "contentType" BIGINT,
  "contentString" TEXT COLLATE "C",
  "contentOrder" BIGINT);
ALTER TABLE "cloudExercisesContent" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "cloudExercisesContent" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "cloudExercisesContent_ID_seq" TO pedalzon_user;
CREATE TABLE IF NOT EXISTS "cloudGroupSession" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "sessionCode" TEXT COLLATE "C",
  "isHost" BOOLEAN,
  "startTime" TEXT COLLATE "C",
  "computerName" TEXT COLLATE "C",
  "hostName" TEXT COLLATE "C",
  "userName" TEXT COLLATE "C",
  "userInfo" TEXT COLLATE "C",
  "userStatus" BIGINT,
  "currentTimeStampZulu" TEXT COLLATE "C",
  "currentDuration" BIGINT,
  "sessionStatus" BIGINT,
  "distance" BIGINT,
  "distanceTime" BIGINT,
  "videoChat" TEXT COLLATE "C",
  "videoChatModeratorCode" TEXT COLLATE "C");
ALTER TABLE "cloudGroupSession" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "cloudGroupSession" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "cloudGroupSession_ID_seq" TO pedalzon_user;
CREATE TABLE IF NOT EXISTS "cloudRaceEvent" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "password" TEXT COLLATE "C",
  "eventName" TEXT COLLATE "C",
  "eventDate" TEXT COLLATE "C",
  "maxLanes" BIGINT,
  "lastRefresh" TEXT COLLATE "C",
  "nextRunID" BIGINT);
ALTER TABLE "cloudRaceEvent" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "cloudRaceEvent" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "cloudRaceEvent_ID_seq" TO pedalzon_user;
CREATE TABLE IF NOT EXISTS "cloudRaceCategories" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "eventID" BIGINT,
  "categoryName" TEXT COLLATE "C");
ALTER TABLE "cloudRaceCategories" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "cloudRaceCategories" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "cloudRaceCategories_ID_seq" TO pedalzon_user;
CREATE TABLE IF NOT EXISTS "cloudRaceRun" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "eventID" BIGINT,
  "raceID" TEXT COLLATE "C",
  "raceCode" TEXT COLLATE "C",
  "startTime" TEXT COLLATE "C",
  "categoryID" BIGINT);
ALTER TABLE "cloudRaceRun" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "cloudRaceRun" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "cloudRaceRun_ID_seq" TO pedalzon_user;
CREATE TABLE IF NOT EXISTS "cloudRaceAthlete" (
  "ID" BIGSERIAL PRIMARY KEY,
  "owner" TEXT NOT NULL DEFAULT current_user,
  "eventID" BIGINT,
  "runID" BIGINT,
  "categoryID" BIGINT,
  "firstName" TEXT COLLATE "C",
  "lastName" TEXT COLLATE "C",
  "club" TEXT COLLATE "C",
  "gender" TEXT COLLATE "C",
  "bib" TEXT COLLATE "C",
  "weight" TEXT COLLATE "C",
  "lane" BIGINT,
  "resultTime" BIGINT);
ALTER TABLE "cloudRaceAthlete" ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON "cloudRaceAthlete" FROM PUBLIC;
GRANT USAGE ON SEQUENCE "cloudRaceAthlete_ID_seq" TO pedalzon_user;
GRANT SELECT, INSERT, DELETE ON "PedalzonRider" TO pedalzon_user;
GRANT UPDATE ("email", "computerId", "riderId", "riderInfo", "workoutplanInfo", "lastUpdate", "versionNr", "allowSync", "linkedRiderId", "hwInfo") ON "PedalzonRider" TO pedalzon_user;
DROP POLICY IF EXISTS own_rows ON "PedalzonRider";
CREATE POLICY own_rows ON "PedalzonRider" FOR ALL TO pedalzon_user USING ("owner" = current_user) WITH CHECK ("owner" = current_user);
GRANT SELECT, INSERT, DELETE ON "PedalzonPlatformTokens" TO pedalzon_user;
GRANT UPDATE ("email", "Strava", "TrainingPeaks", "Garmin", "Polar", "Tredict", "Intervals", "SpeedVille", "PushingLimits", "Runalyze", "2Peak", "Suunto", "FinalSurge", "Athletica", "TrainerDay", "Wahoo", "Coros", "Humango", "Xert", "MapMyTracks") ON "PedalzonPlatformTokens" TO pedalzon_user;
DROP POLICY IF EXISTS own_rows ON "PedalzonPlatformTokens";
CREATE POLICY own_rows ON "PedalzonPlatformTokens" FOR ALL TO pedalzon_user USING ("owner" = current_user) WITH CHECK ("owner" = current_user);
GRANT SELECT, INSERT ON "PedalzonLeaderboard" TO pedalzon_user;
DROP POLICY IF EXISTS read_own ON "PedalzonLeaderboard";
CREATE POLICY read_own ON "PedalzonLeaderboard" FOR SELECT TO pedalzon_user USING ("owner" = current_user);
DROP POLICY IF EXISTS insert_own ON "PedalzonLeaderboard";
CREATE POLICY insert_own ON "PedalzonLeaderboard" FOR INSERT TO pedalzon_user WITH CHECK ("owner" = current_user);
GRANT SELECT, INSERT, DELETE ON "cloudExercises" TO pedalzon_user;
GRANT UPDATE ("uploadDownloadKey", "pdzxFilename", "pdzpFilename", "author", "adminKey", "originalFilename", "uploaded") ON "cloudExercises" TO pedalzon_user;
DROP POLICY IF EXISTS read_all ON "cloudExercises";
CREATE POLICY read_all ON "cloudExercises" FOR SELECT TO pedalzon_user USING (true);
DROP POLICY IF EXISTS insert_own ON "cloudExercises";
CREATE POLICY insert_own ON "cloudExercises" FOR INSERT TO pedalzon_user WITH CHECK ("owner" = current_user);
DROP POLICY IF EXISTS update_own ON "cloudExercises";
CREATE POLICY update_own ON "cloudExercises" FOR UPDATE TO pedalzon_user USING ("owner" = current_user) WITH CHECK ("owner" = current_user);
DROP POLICY IF EXISTS delete_own ON "cloudExercises";
CREATE POLICY delete_own ON "cloudExercises" FOR DELETE TO pedalzon_user USING ("owner" = current_user);
GRANT SELECT, INSERT, DELETE ON "cloudExercisesContent" TO pedalzon_user;
GRANT UPDATE ("cloudExercisesID", "contentType", "contentString", "contentOrder") ON "cloudExercisesContent" TO pedalzon_user;
DROP POLICY IF EXISTS read_all ON "cloudExercisesContent";
CREATE POLICY read_all ON "cloudExercisesContent" FOR SELECT TO pedalzon_user USING (true);
DROP POLICY IF EXISTS insert_own ON "cloudExercisesContent";
CREATE POLICY insert_own ON "cloudExercisesContent" FOR INSERT TO pedalzon_user WITH CHECK ("owner" = current_user);
DROP POLICY IF EXISTS update_own ON "cloudExercisesContent";
CREATE POLICY update_own ON "cloudExercisesContent" FOR UPDATE TO pedalzon_user USING ("owner" = current_user) WITH CHECK ("owner" = current_user);
DROP POLICY IF EXISTS delete_own ON "cloudExercisesContent";
CREATE POLICY delete_own ON "cloudExercisesContent" FOR DELETE TO pedalzon_user USING ("owner" = current_user);
GRANT SELECT, INSERT, DELETE ON "cloudGroupSession" TO pedalzon_user;
GRANT UPDATE ("sessionCode", "isHost", "startTime", "computerName", "hostName", "userName", "userInfo", "userStatus", "currentTimeStampZulu", "currentDuration", "sessionStatus", "distance", "distanceTime", "videoChat", "videoChatModeratorCode") ON "cloudGroupSession" TO pedalzon_user;
DROP POLICY IF EXISTS read_all ON "cloudGroupSession";
CREATE POLICY read_all ON "cloudGroupSession" FOR SELECT TO pedalzon_user USING (true);
DROP POLICY IF EXISTS insert_own ON "cloudGroupSession";
CREATE POLICY insert_own ON "cloudGroupSession" FOR INSERT TO pedalzon_user WITH CHECK ("owner" = current_user);
DROP POLICY IF EXISTS update_all ON "cloudGroupSession";
CREATE POLICY update_all ON "cloudGroupSession" FOR UPDATE TO pedalzon_user USING (true) WITH CHECK (true);
DROP POLICY IF EXISTS delete_own ON "cloudGroupSession";
CREATE POLICY delete_own ON "cloudGroupSession" FOR DELETE TO pedalzon_user USING ("owner" = current_user);
GRANT SELECT ON "cloudRaceEvent" TO pedalzon_user;
DROP POLICY IF EXISTS read_all ON "cloudRaceEvent";
CREATE POLICY read_all ON "cloudRaceEvent" FOR SELECT TO pedalzon_user USING (true);
GRANT UPDATE ("nextRunID", "lastRefresh") ON "cloudRaceEvent" TO pedalzon_user;
DROP POLICY IF EXISTS update_all ON "cloudRaceEvent";
CREATE POLICY update_all ON "cloudRaceEvent" FOR UPDATE TO pedalzon_user USING (true) WITH CHECK (true);
GRANT SELECT ON "cloudRaceCategories" TO pedalzon_user;
DROP POLICY IF EXISTS read_all ON "cloudRaceCategories";
CREATE POLICY read_all ON "cloudRaceCategories" FOR SELECT TO pedalzon_user USING (true);
GRANT SELECT ON "cloudRaceRun" TO pedalzon_user;
DROP POLICY IF EXISTS read_all ON "cloudRaceRun";
CREATE POLICY read_all ON "cloudRaceRun" FOR SELECT TO pedalzon_user USING (true);
GRANT SELECT ON "cloudRaceAthlete" TO pedalzon_user;
DROP POLICY IF EXISTS read_all ON "cloudRaceAthlete";
CREATE POLICY read_all ON "cloudRaceAthlete" FOR SELECT TO pedalzon_user USING (true);
GRANT UPDATE ("resultTime") ON "cloudRaceAthlete" TO pedalzon_user;
DROP POLICY IF EXISTS update_all ON "cloudRaceAthlete";
CREATE POLICY update_all ON "cloudRaceAthlete" FOR UPDATE TO pedalzon_user USING (true) WITH CHECK (true);
