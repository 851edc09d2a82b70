// The board: two tables filled from the API. Every value from outside goes in as text
// (textContent), never as markup, so a name cannot inject anything.
"use strict";

const PassesPerSecond = 60;

function cell(text, className) {
  const td = document.createElement("td");
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function link(text, href) {
  const a = document.createElement("a");
  a.href = href;
  a.textContent = text;
  return a;
}

function playTime(passes) {
  const seconds = Math.floor(passes / PassesPerSecond);
  const minutes = Math.floor(seconds / 60);
  return minutes + ":" + String(seconds % 60).padStart(2, "0");
}

function row(run, place) {
  const tr = document.createElement("tr");
  tr.append(cell(String(place), "number"));
  const name = cell(run.name, "name");
  if (run.fasterThanPlay) {
    const mark = document.createElement("span");
    mark.className = "fast";
    mark.title = "arrived sooner than its passes take to play";
    mark.textContent = " \u26a1";
    name.append(mark);
  }
  tr.append(name);
  tr.append(cell(String(run.score), "number"));
  tr.append(cell(String(run.stage), "number"));
  tr.append(cell(playTime(run.passes), "number"));
  tr.append(cell(String(run.submitted).slice(0, 10)));
  // The run's replay, watched alone or raced beside a game of one's own under the run's name.
  const replay = encodeURIComponent("/runs/" + Number(run.id) + ".zqr");
  const links = document.createElement("td");
  links.append(
    link("watch", "/play/?watch=" + replay),
    " ",
    link("race", "/play/?race=" + replay + "&name=" + encodeURIComponent(run.name)),
  );
  tr.append(links);
  return tr;
}

function fill(tableId, runs) {
  const body = document.querySelector("#" + tableId + " tbody");
  body.replaceChildren();
  if (runs.length === 0) {
    const tr = document.createElement("tr");
    const td = cell("No verified runs yet.", "empty");
    td.colSpan = 7;
    tr.append(td);
    body.append(tr);
  }
  runs.forEach((run, i) => body.append(row(run, i + 1)));
}

async function getJson(path) {
  const answer = await fetch(path);
  if (!answer.ok) throw new Error(path + " answered " + answer.status);
  return answer.json();
}

async function load() {
  const status = document.getElementById("status");
  try {
    const daily = await getJson("/api/daily");
    document.getElementById("daily-date").textContent = daily.date;
    document.getElementById("daily-seed").textContent = "Today's seed: " + daily.seed;
    const [today, allTime] = await Promise.all([
      getJson("/api/board?limit=100&date=" + encodeURIComponent(daily.date)),
      getJson("/api/board?limit=100"),
    ]);
    fill("daily", today.runs);
    fill("alltime", allTime.runs);
    status.textContent = "";
    document.body.dataset.loaded = "yes";
  } catch (error) {
    status.textContent = "The board could not be loaded: " + error.message;
  }
}

load();
