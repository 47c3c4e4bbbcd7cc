"use strict";
(function () {
  function gruppiert(n) {
    return String(Math.trunc(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  }
  function hundertstel(x) {
    var h = Math.round(x * 100);
    var rest = String(h % 100);
    return gruppiert(Math.floor(h / 100)) + "," + (rest.length < 2 ? "0" + rest : rest);
  }
  function element(tag, klasse, text) {
    var e = document.createElement(tag);
    if (klasse) e.className = klasse;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function zeige(stand) {
    document.getElementById("titel").textContent = stand.title;
    document.title = stand.title + " – Zwischenstand";
    document.getElementById("gesamt").textContent = gruppiert(stand.totalLaps);
    var klassen = document.getElementById("klassen");
    var meiste = 1;
    stand.classes.forEach(function (k) { meiste = Math.max(meiste, k.laps); });
    var neu = [];
    stand.classes.forEach(function (k) {
      var li = element("li");
      var kopf = element("div", "kopf");
      kopf.appendChild(element("span", "name", k.name));
      kopf.appendChild(element("span", "runden", gruppiert(k.laps)));
      li.appendChild(kopf);
      var balken = element("div", "balken");
      balken.style.width = (100 * k.laps / meiste).toFixed(1) + "%";
      li.appendChild(balken);
      li.appendChild(element("div", "schnitt", hundertstel(k.lapsPerRunner) + " Runden je Teilnehmer"));
      neu.push(li);
    });
    klassen.replaceChildren.apply(klassen, neu);
    var beste = document.getElementById("beste");
    neu = [];
    stand.top.forEach(function (r) {
      var li = element("li");
      li.appendChild(element("span", "wer", r.rank + ". " + r.number + (r.firstName ? " " + r.firstName : "")));
      li.appendChild(element("span", "runden", gruppiert(r.laps)));
      neu.push(li);
    });
    beste.replaceChildren.apply(beste, neu);
    var jetzt = new Date();
    var hinweis = document.getElementById("stand");
    hinweis.className = "stand";
    hinweis.textContent = "Stand: " + jetzt.toTimeString().slice(0, 8);
  }
  function hole() {
    fetch("/stand.json", { cache: "no-store" })
      .then(function (antwort) {
        if (!antwort.ok) throw new Error(antwort.status);
        return antwort.json();
      })
      .then(zeige)
      .catch(function () {
        var hinweis = document.getElementById("stand");
        hinweis.className = "stand alt";
        hinweis.textContent = "Keine Verbindung – der Stand ist nicht aktuell.";
      })
      .finally(function () { setTimeout(hole, 2000); });
  }
  hole();
})();
