// The network page: the picture of the run, made movable. Everything is
// found through the picture's classes and data attributes, never through
// the order of its elements.
(function () {
  "use strict";
  var scriptStart = performance.now();
  var SVG_NS = "http://www.w3.org/2000/svg";
  var TICK_HALF = 5.5, MOST_TICKS = 10, NUMBER_ACROSS = 9, NUMBER_DROP = 3.5;

  var stage = document.getElementById("stage");
  var svg = stage.querySelector("svg");
  var panel = document.getElementById("panel");
  var tip = document.getElementById("tip");
  var undoButton = document.getElementById("undo");
  var searchBox = document.getElementById("search");
  var searchResult = document.getElementById("search-result");

  function round1(v) { return Math.round(v * 10) / 10; }
  function number(element, name) { return parseFloat(element.getAttribute(name)); }

  // The picture's own extent, which a download keeps (grown where
  // vertices were moved beyond it).
  var vb = svg.viewBox.baseVal;
  var pictureBox = { x: vb.x, y: vb.y, width: vb.width, height: vb.height };

  // What the page knows of the picture is found at the first need (a
  // pointer over the picture, a button, the search, the legend) or when the
  // browser is idle after drawing it, not before the first frame: haplotypes
  // by number, unsampled vertices by name ("m1", "i1"), links, labels and
  // step numbers, and the data of the panel.
  var data = null, vertices = null, vertexList = null, haplotypeData = null, links = null;
  var knowMilliseconds = 0;
  function know() {
    if (vertices !== null) return;
    var knowStart = performance.now();
    data = JSON.parse(document.getElementById("network-data").textContent);
    vertices = {};
    vertexList = [];
    haplotypeData = {};
    links = [];
    (data.haplotypes || []).forEach(function (h) { haplotypeData[String(h.number)] = h; });
    findVertices();
    findLinks();
    matchStepNumbers();
    knowMilliseconds = performance.now() - knowStart;
  }

  function addVertex(id, kind, circle) {
    var v = { id: id, kind: kind, circle: circle, x: number(circle, "cx"), y: number(circle, "cy"),
              r: number(circle, "r"), parts: [], links: [], label: null, labelDx: 0, labelDy: 0 };
    // A pie: the slices drawn with the circle move with it.
    var pie = circle.parentNode;
    if (pie && pie.classList && pie.classList.contains("pie")) {
      v.pie = pie;
      Array.prototype.forEach.call(pie.querySelectorAll(".slice"), function (slice) {
        v.parts.push({ element: slice, circle: slice.tagName.toLowerCase() === "circle",
                       dx: slice.tagName.toLowerCase() === "circle" ? number(slice, "cx") - v.x : 0,
                       dy: slice.tagName.toLowerCase() === "circle" ? number(slice, "cy") - v.y : 0 });
      });
    }
    v.originX = v.x;
    v.originY = v.y;
    vertices[id] = v;
    vertexList.push(v);
    circle.__vertex = v;
    return v;
  }

  function findVertices() {
    Array.prototype.forEach.call(svg.querySelectorAll(".haplotype[data-haplotype]"), function (c) {
      addVertex(c.getAttribute("data-haplotype"), "haplotype", c);
    });
    Array.prototype.forEach.call(svg.querySelectorAll(".median[data-vertex], .intermediate[data-vertex]"), function (c) {
      addVertex(c.getAttribute("data-vertex"), "vertex", c);
    });
    Array.prototype.forEach.call(svg.querySelectorAll(".slice"), function (s) {
      var pie = s.parentNode, c = pie && pie.querySelector(".haplotype");
      if (c && c.__vertex) s.__vertex = c.__vertex;
    });

    // Labels: a haplotype's number, written over its circle.
    Array.prototype.forEach.call(svg.querySelectorAll(".labels text"), function (t) {
      var v = vertices[t.textContent.trim()];
      if (!v || v.kind !== "haplotype" || v.label) return;
      v.label = t;
      v.labelDx = number(t, "x") - v.x;
      v.labelDy = number(t, "y") - v.y;
    });
  }

  // Links; a link moved is drawn from its first end to its second.
  function findLinks() {
    Array.prototype.forEach.call(svg.querySelectorAll(".link[data-link]"), function (path) {
      var ends = path.getAttribute("data-link").split(" ");
      var a = vertices[ends[0]], b = vertices[ends[1]];
      if (!a || !b) return;
      var link = { path: path, a: a, b: b, steps: parseInt(path.getAttribute("data-steps"), 10), numbers: [] };
      path.__link = link;
      links.push(link);
      a.links.push(link);
      b.links.push(link);
    });
  }

  // The number of steps beside a link without ticks, where the picture puts it.
  function numberPosition(link) {
    var a = link.a, b = link.b;
    if (b.x < a.x || (b.x === a.x && b.y < a.y)) { var t = a; a = b; b = t; }
    var ux = b.x - a.x, uy = b.y - a.y, length = Math.hypot(ux, uy);
    if (length === 0) return null;
    var along = a.r + Math.max(length - a.r - b.r, 0) / 2, across = NUMBER_ACROSS;
    return { x: a.x + (ux * along + uy * across) / length, y: a.y + (uy * along - ux * across) / length + NUMBER_DROP };
  }

  function hasTicks(link) { return link.steps >= 1 && link.steps <= MOST_TICKS; }

  function matchStepNumbers() {
    var byPlace = {};
    links.forEach(function (link) {
      if (hasTicks(link)) return;
      var p = numberPosition(link);
      if (!p) return;
      var key = Math.round(p.x) + "," + Math.round(p.y);
      (byPlace[key] = byPlace[key] || []).push(link);
    });
    Array.prototype.forEach.call(svg.querySelectorAll(".step-numbers text"), function (t) {
      var x = number(t, "x"), y = number(t, "y"), best = null, bestDistance = 2;
      for (var dx = -1; dx <= 1; dx++)
        for (var dy = -1; dy <= 1; dy++)
          (byPlace[(Math.round(x) + dx) + "," + (Math.round(y) + dy)] || []).forEach(function (link) {
            var p = numberPosition(link), d = Math.hypot(p.x - x, p.y - y);
            if (String(link.steps) === t.textContent.trim() && d < bestDistance) { best = link; bestDistance = d; }
          });
      if (best) best.numbers.push(t);
    });
  }

  function fmt(v) { return String(round1(v)); }

  function linkPath(link) {
    var a = link.a, b = link.b;
    var d = "M" + fmt(a.x) + " " + fmt(a.y) + "L" + fmt(b.x) + " " + fmt(b.y);
    var ux = b.x - a.x, uy = b.y - a.y, length = Math.hypot(ux, uy);
    if (hasTicks(link) && length > 0) {
      var shown = Math.max(length - a.r - b.r, 0);
      for (var t = 1; t <= link.steps; t++) {
        var along = a.r + shown * t / (link.steps + 1);
        var px = a.x + (ux * along + uy * TICK_HALF) / length, py = a.y + (uy * along - ux * TICK_HALF) / length;
        var qx = a.x + (ux * along - uy * TICK_HALF) / length, qy = a.y + (uy * along + ux * TICK_HALF) / length;
        d += "M" + fmt(px) + " " + fmt(py) + "l" + fmt(qx - px) + " " + fmt(qy - py);
      }
    }
    return d;
  }

  function redrawLink(link) {
    link.path.setAttribute("d", linkPath(link));
    if (link.numbers.length === 0) return;
    var p = numberPosition(link);
    if (!p) return;
    link.numbers.forEach(function (t) {
      t.setAttribute("x", fmt(p.x));
      t.setAttribute("y", fmt(p.y));
    });
  }

  // Puts a vertex at (x, y), to a tenth of a pixel as the picture writes it.
  function place(v, x, y) {
    v.x = round1(x);
    v.y = round1(y);
    v.circle.setAttribute("cx", fmt(v.x));
    v.circle.setAttribute("cy", fmt(v.y));
    var moveX = v.x - v.originX, moveY = v.y - v.originY;
    v.parts.forEach(function (part) {
      if (part.circle) {
        part.element.setAttribute("cx", fmt(v.x + part.dx));
        part.element.setAttribute("cy", fmt(v.y + part.dy));
      } else if (moveX === 0 && moveY === 0) {
        part.element.removeAttribute("transform");
      } else {
        part.element.setAttribute("transform", "translate(" + fmt(moveX) + " " + fmt(moveY) + ")");
      }
    });
    if (v.label) {
      v.label.setAttribute("x", fmt(v.x + v.labelDx));
      v.label.setAttribute("y", fmt(v.y + v.labelDy));
    }
  }

  function moveVertices(list, positions) {
    var touched = new Set();
    list.forEach(function (v, k) {
      place(v, positions[k].x, positions[k].y);
      v.links.forEach(function (link) { touched.add(link); });
    });
    touched.forEach(redrawLink);
  }

  // --- the view: zoom, pan, fit -------------------------------------------
  var view = { x: vb.x, y: vb.y, width: vb.width, height: vb.height };
  function setView() { svg.setAttribute("viewBox", view.x + " " + view.y + " " + view.width + " " + view.height); }
  function toPicture(event) {
    var point = svg.createSVGPoint();
    point.x = event.clientX;
    point.y = event.clientY;
    return point.matrixTransform(svg.getScreenCTM().inverse());
  }
  function contentBox() {
    var box = { left: pictureBox.x, top: pictureBox.y, right: pictureBox.x + pictureBox.width,
                bottom: pictureBox.y + pictureBox.height };
    vertexList.forEach(function (v) {
      box.left = Math.min(box.left, v.x - v.r - 20);
      box.top = Math.min(box.top, v.y - v.r - 20);
      box.right = Math.max(box.right, v.x + v.r + 20);
      box.bottom = Math.max(box.bottom, v.y + v.r + 20);
    });
    return box;
  }
  function fit() {
    know();
    var box = contentBox();
    view = { x: box.left, y: box.top, width: box.right - box.left, height: box.bottom - box.top };
    setView();
  }
  var pictureAspect = svg.getAttribute("preserveAspectRatio");
  svg.setAttribute("preserveAspectRatio", "xMidYMid meet");
  document.getElementById("fit").addEventListener("click", fit);

  svg.addEventListener("wheel", function (event) {
    event.preventDefault();
    var at = toPicture(event);
    var factor = Math.exp(Math.max(-1, Math.min(1, event.deltaY / 300)));
    view.x = at.x - (at.x - view.x) * factor;
    view.y = at.y - (at.y - view.y) * factor;
    view.width *= factor;
    view.height *= factor;
    setView();
  }, { passive: false });

  // --- moving, selecting, undo ---------------------------------------------
  var selected = new Set();
  var undoStack = [];
  function setSelected(list) {
    selected.forEach(function (v) { v.circle.classList.remove("selected"); });
    selected = new Set(list);
    selected.forEach(function (v) { v.circle.classList.add("selected"); });
  }
  function vertexOf(target) {
    for (var e = target; e && e !== svg; e = e.parentNode) if (e.__vertex) return e.__vertex;
    return null;
  }

  var gesture = null;
  var overlay = null;
  svg.addEventListener("pointerdown", function (event) {
    if (event.button !== 0) return;
    know();
    var at = toPicture(event);
    var v = vertexOf(event.target);
    if (v) {
      var group = selected.has(v) ? Array.from(selected) : [v];
      if (!selected.has(v)) setSelected([]);
      gesture = { kind: "move", start: at, list: group, moved: false,
                  from: group.map(function (u) { return { x: u.x, y: u.y }; }) };
    } else if (event.target.classList && event.target.classList.contains("swatch")) {
      return;
    } else if (event.shiftKey) {
      overlay = document.createElementNS(SVG_NS, "rect");
      overlay.setAttribute("class", "page-selection");
      svg.appendChild(overlay);
      gesture = { kind: "select", start: at };
    } else {
      gesture = { kind: "pan", startClient: { x: event.clientX, y: event.clientY },
                  view: { x: view.x, y: view.y, width: view.width, height: view.height }, moved: false };
      svg.classList.add("panning");
    }
    svg.setPointerCapture(event.pointerId);
    event.preventDefault();
  });

  svg.addEventListener("pointermove", function (event) {
    if (!gesture) return;
    if (gesture.kind === "move") {
      var at = toPicture(event), dx = at.x - gesture.start.x, dy = at.y - gesture.start.y;
      gesture.moved = gesture.moved || dx !== 0 || dy !== 0;
      moveVertices(gesture.list, gesture.from.map(function (p) { return { x: p.x + dx, y: p.y + dy }; }));
    } else if (gesture.kind === "pan") {
      var scale = gesture.view.width / svg.getBoundingClientRect().width;
      var ctm = svg.getScreenCTM();
      scale = ctm ? 1 / ctm.a : scale;
      view.x = gesture.view.x - (event.clientX - gesture.startClient.x) * scale;
      view.y = gesture.view.y - (event.clientY - gesture.startClient.y) * scale;
      gesture.moved = true;
      gesture.startClient = { x: event.clientX, y: event.clientY };
      gesture.view = { x: view.x, y: view.y, width: view.width, height: view.height };
      setView();
    } else if (gesture.kind === "select") {
      var p = toPicture(event), s = gesture.start;
      overlay.setAttribute("x", Math.min(p.x, s.x));
      overlay.setAttribute("y", Math.min(p.y, s.y));
      overlay.setAttribute("width", Math.abs(p.x - s.x));
      overlay.setAttribute("height", Math.abs(p.y - s.y));
      gesture.end = p;
    }
  });

  function endGesture(event) {
    if (!gesture) return;
    var done = gesture;
    gesture = null;
    svg.classList.remove("panning");
    if (done.kind === "move" && done.moved) {
      undoStack.push({ list: done.list, from: done.from });
      undoButton.disabled = false;
    } else if (done.kind === "move") {
      showPanel(done.list[0], true);
    } else if (done.kind === "select") {
      overlay.remove();
      overlay = null;
      var e = done.end || done.start, s = done.start;
      var left = Math.min(e.x, s.x), right = Math.max(e.x, s.x), top = Math.min(e.y, s.y), bottom = Math.max(e.y, s.y);
      setSelected(vertexList.filter(function (v) { return v.x >= left && v.x <= right && v.y >= top && v.y <= bottom; }));
    } else if (done.kind === "pan" && !done.moved) {
      setSelected([]);
      hidePanel();
    }
    if (event && svg.hasPointerCapture(event.pointerId)) svg.releasePointerCapture(event.pointerId);
  }
  svg.addEventListener("pointerup", endGesture);
  svg.addEventListener("pointercancel", endGesture);

  function undo() {
    var last = undoStack.pop();
    if (last) moveVertices(last.list, last.from);
    undoButton.disabled = undoStack.length === 0;
  }
  undoButton.addEventListener("click", undo);
  document.addEventListener("keydown", function (event) {
    if ((event.ctrlKey || event.metaKey) && event.key === "z" && document.activeElement !== searchBox) {
      event.preventDefault();
      undo();
    }
  });

  // --- inspecting ------------------------------------------------------------
  var pinnedPanel = false;
  function element(tag, text) {
    var e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function row(table, name, value) {
    var tr = element("tr");
    tr.appendChild(element("td", name));
    tr.appendChild(element("td", String(value)));
    table.appendChild(tr);
  }
  function showPanel(v, pin) {
    if (pinnedPanel && !pin) return;
    pinnedPanel = pin;
    panel.textContent = "";
    if (v.kind !== "haplotype") {
      panel.appendChild(element("h2", "Unsampled vertex " + v.id));
      panel.appendChild(element("p", v.circle.classList.contains("median") ? "A median vertex: no sequence holds it."
                                                                            : "An intermediate vertex: no sequence holds it."));
    } else {
      var h = haplotypeData[v.id] || {};
      panel.appendChild(element("h2", "Haplotype " + v.id));
      var table = element("table");
      table.className = "counts";
      row(table, "Frequency", h.frequency);
      row(table, "Counted sequences", h.counted);
      (data.groups || []).forEach(function (name, g) {
        if (h.groups && h.groups[g] > 0) row(table, name, h.groups[g]);
      });
      panel.appendChild(table);
      panel.appendChild(element("div", "Members"));
      var list = element("ol");
      list.className = "members";
      (h.members || []).forEach(function (name) { list.appendChild(element("li", name)); });
      panel.appendChild(list);
    }
    panel.hidden = false;
  }
  function hidePanel() {
    pinnedPanel = false;
    panel.hidden = true;
  }
  svg.addEventListener("pointerover", function (event) {
    if (gesture) return;
    know();
    var v = vertexOf(event.target);
    if (v) showPanel(v, false);
    var link = event.target.__link;
    if (link) {
      tip.textContent = link.steps + (link.steps === 1 ? " step" : " steps") + " between " +
        link.path.getAttribute("data-link").replace(" ", " and ");
      tip.hidden = false;
    }
  });
  svg.addEventListener("pointerout", function (event) {
    if (vertexOf(event.target) && !pinnedPanel) panel.hidden = true;
    if (event.target.__link) tip.hidden = true;
  });
  svg.addEventListener("pointermove", function (event) {
    if (!tip.hidden) {
      tip.style.left = (event.clientX + 12) + "px";
      tip.style.top = (event.clientY + 12) + "px";
    }
  });

  function find() {
    know();
    var text = searchBox.value.trim().toLowerCase();
    var found = [];
    vertexList.forEach(function (v) {
      var h = haplotypeData[v.id];
      var hit = text !== "" && v.kind === "haplotype" && h && h.members.some(function (name) {
        return name.toLowerCase().indexOf(text) >= 0;
      });
      v.circle.classList.toggle("found", !!hit);
      if (hit) found.push(v);
    });
    searchResult.textContent = text === "" ? "" : found.length === 0 ? "no sequence found" :
      "haplotype" + (found.length === 1 ? " " : "s ") + found.map(function (v) { return v.id; }).join(", ");
    if (found.length === 1) showPanel(found[0], true);
  }
  searchBox.addEventListener("input", find);

  // --- groups: a click in the legend dims the haplotypes holding none of
  // the chosen groups ------------------------------------------------------------
  var chosenGroups = new Set();
  function dim() {
    know();
    vertexList.forEach(function (v) {
      var off = false;
      if (chosenGroups.size > 0) {
        var h = haplotypeData[v.id];
        off = v.kind !== "haplotype" || !h || !(data.groups || []).some(function (name, g) {
          return chosenGroups.has(name) && h.groups && h.groups[g] > 0;
        });
      }
      [v.circle, v.pie, v.label].forEach(function (e) { if (e) e.classList.toggle("dimmed", off); });
      if (!v.pie) v.parts.forEach(function (part) { part.element.classList.toggle("dimmed", off); });
    });
  }
  Array.prototype.forEach.call(svg.querySelectorAll(".swatch[data-group]"), function (swatch) {
    swatch.addEventListener("click", function () {
      var name = swatch.getAttribute("data-group");
      if (chosenGroups.has(name)) chosenGroups.delete(name); else chosenGroups.add(name);
      swatch.classList.toggle("active", chosenGroups.has(name));
      dim();
    });
  });

  // --- keeping work ------------------------------------------------------------
  var PAGE_CLASSES = ["dimmed", "selected", "found", "active", "hovered"];
  function arrangedSvg() {
    know();
    var copy = svg.cloneNode(true);
    Array.prototype.forEach.call(copy.querySelectorAll(".page-selection"), function (e) { e.remove(); });
    PAGE_CLASSES.forEach(function (name) {
      Array.prototype.forEach.call(copy.querySelectorAll("." + name), function (e) {
        e.classList.remove(name);
        if (e.getAttribute("class") === "") e.removeAttribute("class");
      });
    });
    copy.classList.remove("panning");
    if (copy.getAttribute("class") === "") copy.removeAttribute("class");
    // The picture's extent, grown to hold every vertex where it now stands.
    var box = contentBox();
    var x = Math.floor(box.left), y = Math.floor(box.top);
    var width = Math.ceil(box.right) - x, height = Math.ceil(box.bottom) - y;
    Array.prototype.forEach.call(copy.children, function (e) {
      if (e.tagName.toLowerCase() === "rect" && number(e, "x") === pictureBox.x && number(e, "y") === pictureBox.y &&
          number(e, "width") === pictureBox.width && number(e, "height") === pictureBox.height) {
        e.setAttribute("x", x);
        e.setAttribute("y", y);
        e.setAttribute("width", width);
        e.setAttribute("height", height);
      }
    });
    copy.setAttribute("viewBox", x + " " + y + " " + width + " " + height);
    if (pictureAspect === null) copy.removeAttribute("preserveAspectRatio");
    else copy.setAttribute("preserveAspectRatio", pictureAspect);
    if (/^[\d.]+$/.test(copy.getAttribute("width") || "")) copy.setAttribute("width", width);
    if (/^[\d.]+$/.test(copy.getAttribute("height") || "")) copy.setAttribute("height", height);
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(copy) + "\n";
  }
  function layoutJson() {
    know();
    var layout = { haplotype: {}, vertex: {} };
    vertexList.forEach(function (v) {
      (v.kind === "haplotype" ? layout.haplotype : layout.vertex)[v.id] = [round1(v.x), round1(v.y)];
    });
    return JSON.stringify(layout) + "\n";
  }
  function download(text, type, name) {
    var url = URL.createObjectURL(new Blob([text], { type: type }));
    var a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  }
  document.getElementById("download-svg").addEventListener("click", function () {
    download(arrangedSvg(), "image/svg+xml", data.file + ".arranged.svg");
  });
  document.getElementById("download-layout").addEventListener("click", function () {
    download(layoutJson(), "application/json", data.file + ".layout.json");
  });

  // The picture is drawn from here on, whole (the style keeps it hidden
  // while the parser reads it).
  stage.classList.add("shown");
  if (window.requestIdleCallback) window.requestIdleCallback(know, { timeout: 1000 });
  else setTimeout(know, 200);

  // For scripts driving the page (the tests, the bench).
  window.networkPage = { get vertices() { know(); return vertices; }, get links() { know(); return links; },
                         arrangedSvg: arrangedSvg, layoutJson: layoutJson, fit: fit, undo: undo,
                         get knowMilliseconds() { return knowMilliseconds; },
                         setupMilliseconds: performance.now() - scriptStart };
})();
