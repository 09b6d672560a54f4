// The course map page: runs the commands of the program and reports back through the bridge.
// Texts from the program are only ever used as data (options, attributes), never as markup.
(function () {
  'use strict';
  var bridge = null, map = null, markers = {}, lines = {}, streetOn = false, streetButton = null;

  function color(argb) {
    var rgb = argb & 0xFFFFFF;
    return '#' + ('000000' + rgb.toString(16)).slice(-6);
  }

  function makeIcon(url) {
    return L.icon({ iconUrl: url, iconSize: [32, 32], iconAnchor: [16, 32] });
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
      var m = L.marker([c.lat, c.lon], { title: String(c.title), icon: makeIcon(c.icon), keyboard: false });
      markers[c.id] = m.addTo(map);
    },
    markerPos: function (c) { if (markers[c.id]) markers[c.id].setLatLng([c.lat, c.lon]); },
    markerTitle: function (c) {
      var m = markers[c.id];
      if (m) { m.options.title = String(c.title); if (m._icon) m._icon.title = String(c.title); }
    },
    markerIcon: function (c) { if (markers[c.id]) markers[c.id].setIcon(makeIcon(c.icon)); },
    addPolyline: function (c) {
      // The points come flat: latitude, longitude, latitude, longitude ...
      var latlngs = [];
      for (var i = 0; i + 1 < c.points.length; i += 2) latlngs.push([c.points[i], c.points[i + 1]]);
      lines[c.id] = L.polyline(latlngs, {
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
