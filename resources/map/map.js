// The course map page: runs the commands of the program and reports back through the bridge.
// Texts from the program are only ever used as data (options, attributes), never as markup.
(function () {
  'use strict';
  var bridge = null, map = null, markers = {}, lines = {}, streetOn = false, streetButton = null;

  function color(argb) {
    var rgb = argb & 0xFFFFFF;
    return '#' + ('000000' + rgb.toString(16)).slice(-6);
  }

  // A line of many points on the map's canvas, kept in typed arrays: projected once per zoom,
  // clipped to the canvas, stroked as one path with the same style a polyline has.
  var CourseLine = L.Path.extend({
    initialize: function (coords, options) {
      L.setOptions(this, options);
      this._coords = coords;
      this._xy = new Float64Array(coords.length);
    },
    _project: function () {
      var map = this._map, c = this._coords, xy = this._xy, n = c.length >> 1, i;
      this._pxBounds = undefined;
      if (!n) return;
      var origin = map.getPixelOrigin(), zoom = map.getZoom(), crs = map.options.crs;
      if (crs === L.CRS.EPSG3857) {
        // The spherical mercator of the map, rounded to whole pixels as the map rounds its points.
        var R = L.Projection.SphericalMercator.R, max = L.Projection.SphericalMercator.MAX_LATITUDE;
        var t = crs.transformation, scale = crs.scale(zoom), d = Math.PI / 180;
        for (i = 0; i < n; ++i) {
          var sin = Math.sin(Math.max(Math.min(max, c[2 * i]), -max) * d);
          xy[2 * i] = Math.round(scale * (t._a * (R * c[2 * i + 1] * d) + t._b)) - origin.x;
          xy[2 * i + 1] = Math.round(scale * (t._c * (R * Math.log((1 + sin) / (1 - sin)) / 2) + t._d)) - origin.y;
        }
      } else {
        for (i = 0; i < n; ++i) {
          var p = map.latLngToLayerPoint([c[2 * i], c[2 * i + 1]]);
          xy[2 * i] = p.x;
          xy[2 * i + 1] = p.y;
        }
      }
      var minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
      for (i = 0; i < xy.length; i += 2) {
        if (xy[i] < minX) minX = xy[i];
        if (xy[i] > maxX) maxX = xy[i];
        if (xy[i + 1] < minY) minY = xy[i + 1];
        if (xy[i + 1] > maxY) maxY = xy[i + 1];
      }
      var w = this._clickTolerance();
      this._pxBounds = L.bounds([minX - w, minY - w], [maxX + w, maxY + w]);
    },
    _update: function () { if (this._map) this._updatePath(); },
    _containsPoint: function () { return false; },
    _updatePath: function () {
      var r = this._renderer;
      if (!r._drawing || !this._pxBounds || !this._pxBounds.intersects(r._bounds)) return;
      var ctx = r._ctx, xy = this._xy, n = xy.length >> 1, b = r._bounds;
      var x0 = b.min.x, y0 = b.min.y, x1 = b.max.x, y1 = b.max.y;
      var pen = false, lastX = NaN, lastY = NaN;
      ctx.beginPath();
      for (var i = 1; i < n; ++i) {
        var ax = xy[2 * i - 2], ay = xy[2 * i - 1], bx = xy[2 * i], by = xy[2 * i + 1];
        var aIn = ax >= x0 && ax <= x1 && ay >= y0 && ay <= y1;
        var bIn = bx >= x0 && bx <= x1 && by >= y0 && by <= y1;
        if (aIn && bIn) {
          if (!pen) {
            ctx.moveTo(ax, ay);
            lastX = ax;
            lastY = ay;
          }
          pen = true;
          // Points on the same whole pixel add nothing to the stroke.
          if (bx === lastX && by === lastY) continue;
          ctx.lineTo(bx, by);
          lastX = bx;
          lastY = by;
          continue;
        }
        if ((ax < x0 && bx < x0) || (ax > x1 && bx > x1) || (ay < y0 && by < y0) || (ay > y1 && by > y1)) {
          pen = false;
          continue;
        }
        // A segment crossing the canvas edge: cut where the map cuts it.
        var seg = L.LineUtil.clipSegment(L.point(ax, ay), L.point(bx, by), b, false, true);
        if (seg) {
          if (!pen || !aIn) ctx.moveTo(seg[0].x, seg[0].y);
          ctx.lineTo(seg[1].x, seg[1].y);
          lastX = seg[1].x;
          lastY = seg[1].y;
        }
        pen = !!seg && bIn;
      }
      r._fillStroke(ctx, this);
    }
  });

  // Markers placed by left and top: a 3D transform per marker would make each its own
  // compositing layer, and a course has a hundred. The page's style animates left and top
  // during a zoom as the map animates its transforms.
  var PlainMarker = L.Marker.extend({
    _setPos: function (pos) {
      if (this._icon) {
        this._icon._leaflet_pos = pos;
        this._icon.style.left = pos.x + 'px';
        this._icon.style.top = pos.y + 'px';
      }
      this._zIndex = pos.y + this.options.zIndexOffset;
      this._resetZIndex();
    }
  });

  // One icon object per address: a rebuild places many markers of few images.
  var icons = {};
  function makeIcon(url) {
    var key = String(url);
    if (!Object.prototype.hasOwnProperty.call(icons, key))
      icons[key] = L.icon({ iconUrl: key, iconSize: [32, 32], iconAnchor: [16, 32], className: 'pdz-marker' });
    return icons[key];
  }

  function setStreet(on) {
    streetOn = on;
    if (streetButton) streetButton.className = 'pdz-street' + (on ? ' on' : '');
  }

  var handlers = {
    init: function (c) {
      // Lines on one canvas: a course of thousands of points draws faster than as a vector path.
      map = L.map('map', { center: [c.lat, c.lon], zoom: 13, zoomControl: true, preferCanvas: true });
      L.tileLayer(c.tileUrl, { maxZoom: 19, attribution: '' }).addTo(map);
      if (c.attribution) map.attributionControl.addAttribution(document.createTextNode(c.attribution).textContent);
      if (c.cycleLayerUrl) L.tileLayer(c.cycleLayerUrl, { maxZoom: 19 }).addTo(map);
      if (c.streetView) {
        var Street = L.Control.extend({
          onAdd: function () {
            streetButton = L.DomUtil.create('div', 'pdz-street');
            streetButton.textContent = 'Street view';
            L.DomEvent.on(streetButton, 'click', function (e) {
              L.DomEvent.stop(e);
              bridge.streetViewEnabledChange(!streetOn);
            });
            return streetButton;
          }
        });
        new Street({ position: 'topright' }).addTo(map);
      }
      map.on('zoomend', function () { bridge.zoomChanged(); });
      map.whenReady(function () { bridge.mapInitialized(); });
    },
    setDefault: function (c) { if (map) map.setView([c.lat, c.lon], map.getZoom()); },
    addMarker: function (c) {
      var m = new PlainMarker([c.lat, c.lon], { title: String(c.title), icon: makeIcon(c.icon), keyboard: false });
      markers[c.id] = m.addTo(map);
    },
    markerPos: function (c) { if (markers[c.id]) markers[c.id].setLatLng([c.lat, c.lon]); },
    markerTitle: function (c) {
      var m = markers[c.id];
      if (m) { m.options.title = String(c.title); if (m._icon) m._icon.title = String(c.title); }
    },
    markerIcon: function (c) { if (markers[c.id]) markers[c.id].setIcon(makeIcon(c.icon)); },
    addPolyline: function (c) {
      // The points come as one text "[lat,lon,lat,lon,...]", read natively.
      lines[c.id] = new CourseLine(new Float64Array(JSON.parse(c.points)), {
        color: color(c.color), weight: c.width, opacity: c.opacity / 255, interactive: false
      }).addTo(map);
    },
    clearMarkers: function () { for (var k in markers) map.removeLayer(markers[k]); markers = {}; },
    clearPolylines: function () { for (var k in lines) map.removeLayer(lines[k]); lines = {}; },
    setCenter: function (c) { map.panTo([c.lat, c.lon], { animate: false }); },
    zoomToBounds: function (c) { map.fitBounds([[c.swLat, c.swLon], [c.neLat, c.neLon]], { animate: false }); },
    getZoom: function () { bridge.zoomLevel(map.getZoom()); },
    getBounds: function () {
      var b = map.getBounds();
      bridge.bounds(b.getNorth(), b.getEast(), b.getSouth(), b.getWest());
    },
    streetView: function (c) { setStreet(!!c.enabled); }
  };

  function run(command) {
    var list = command.batch || [command];
    for (var i = 0; i < list.length; ++i) {
      var h = handlers[list[i].op];
      if (!h) continue;
      if (!map && list[i].op !== 'init') continue;
      try { h(list[i]); } catch (e) { console.error(list[i].op + ': ' + e); }
    }
  }

  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.bridge;
    bridge.command.connect(run);
    bridge.pageReady();
  });
})();
