// The room page: one LiveKit room driven by the program through
// window.qvRtc.run(id, op, args); every answer, room event and video picture
// goes back through the "rtc" handler of the page's view.
(function () {
  'use strict';

  var LK = window.LivekitClient;
  var room = null;
  var videos = {}; // track sid -> { element, busy, canvas }
  var pump = 0;
  var kFrameMs = 66;     // at most ~15 pictures a second per track
  var kFrameWidth = 640; // pictures are scaled down to this width

  function post(message) {
    return window.qvWebView.callHandler('rtc', message);
  }

  function errorText(e) {
    if (e === undefined || e === null) return 'unknown error';
    if (typeof e === 'string') return e;
    if (e.message) return String(e.message);
    try { return String(e); } catch (x) { return 'unknown error'; }
  }

  function publicationOf(pub, local) {
    var track = pub.track;
    var allowed = true;
    if (!local && pub.permissionStatus !== undefined) allowed = pub.permissionStatus !== 'not_allowed';
    return {
      sid: String(pub.trackSid || ''),
      kind: String(pub.kind || ''),
      source: String(pub.source || 'unknown'),
      muted: !!pub.isMuted,
      subscribed: local ? true : !!pub.isSubscribed,
      allowed: allowed,
      track: track ? String(pub.trackSid || track.sid || '') : ''
    };
  }

  function participantOf(p, local) {
    var pubs = [];
    if (p && p.trackPublications) {
      p.trackPublications.forEach(function (pub) { pubs.push(publicationOf(pub, local)); });
    }
    return {
      identity: p ? String(p.identity || '') : '',
      sid: p ? String(p.sid || '') : '',
      name: p ? String(p.name || '') : '',
      publications: pubs
    };
  }

  function snapshot() {
    if (!room) return { local: participantOf(null, true), remotes: [] };
    var remotes = [];
    room.remoteParticipants.forEach(function (p) { remotes.push(participantOf(p, false)); });
    return { local: participantOf(room.localParticipant, true), remotes: remotes };
  }

  function event(name, fields) {
    var message = fields || {};
    message.type = 'event';
    message.name = name;
    message.snapshot = snapshot();
    post(message);
  }

  // --- video pictures ---------------------------------------------------------------------

  function attachVideo(track, sid) {
    if (!track || !sid || videos[sid]) return;
    var element = track.attach();
    element.muted = true;
    element.autoplay = true;
    element.playsInline = true;
    document.getElementById('media').appendChild(element);
    videos[sid] = { element: element, busy: false, canvas: document.createElement('canvas') };
    if (!pump) pump = setInterval(sendPictures, kFrameMs);
  }

  function detachVideo(track, sid) {
    var v = videos[sid];
    if (!v) return;
    delete videos[sid];
    try { if (track) track.detach(v.element); } catch (e) {}
    if (v.element.parentNode) v.element.parentNode.removeChild(v.element);
    if (pump && Object.keys(videos).length === 0) { clearInterval(pump); pump = 0; }
  }

  function sendPictures() {
    Object.keys(videos).forEach(function (sid) {
      var v = videos[sid];
      var el = v.element;
      if (v.busy || el.readyState < 2 || !el.videoWidth || !el.videoHeight) return;
      var w = Math.min(kFrameWidth, el.videoWidth);
      var h = Math.max(1, Math.round(el.videoHeight * w / el.videoWidth));
      v.canvas.width = w;
      v.canvas.height = h;
      var g = v.canvas.getContext('2d');
      g.drawImage(el, 0, 0, w, h);
      var data = v.canvas.toDataURL('image/jpeg', 0.75);
      v.busy = true;
      post({ type: 'frame', track: sid, data: data }).then(function () { v.busy = false; });
    });
  }

  function attachAudio(track, sid) {
    var element = track.attach();
    element.dataset.sid = sid;
    document.getElementById('media').appendChild(element);
  }

  function detachAll() {
    Object.keys(videos).forEach(function (sid) { detachVideo(null, sid); });
    var media = document.getElementById('media');
    while (media && media.firstChild) media.removeChild(media.firstChild);
  }

  // --- the room -----------------------------------------------------------------------------

  function roomOptions(o) {
    return {
      adaptiveStream: !!o.adaptiveStream,
      dynacast: !!o.dynacast,
      stopLocalTrackOnUnpublish: !!o.stopLocalTrackOnUnpublish,
      videoCaptureDefaults: {
        resolution: { width: o.camera.width, height: o.camera.height, frameRate: o.camera.fps },
        facingMode: o.camera.front ? 'user' : 'environment'
      },
      publishDefaults: {
        videoCodec: o.videoCodec,
        simulcast: !!o.simulcast,
        backupCodec: o.backupCodec ? { codec: o.backupCodec } : false,
        videoEncoding: { maxBitrate: o.camera.maxBitrate, maxFramerate: o.camera.fps },
        screenShareEncoding: { maxBitrate: o.screenShare.maxBitrate, maxFramerate: o.screenShare.fps },
        audioPreset: { maxBitrate: o.audioBitrate },
        dtx: !!o.dtx,
        red: !!o.red
      }
    };
  }

  function wire(r) {
    var E = LK.RoomEvent;
    r.on(E.Reconnecting, function () { event('reconnecting'); });
    r.on(E.Reconnected, function () { event('reconnected'); });
    r.on(E.Disconnected, function (reason) {
      var text = '';
      if (reason !== undefined && reason !== null) {
        var names = LK.DisconnectReason;
        text = names && names[reason] !== undefined && typeof names[reason] === 'string' ? names[reason] : String(reason);
      }
      detachAll();
      event('disconnected', { reason: text });
    });
    r.on(E.ParticipantConnected, function (p) { event('participantConnected', { identity: String(p.identity) }); });
    r.on(E.ParticipantDisconnected, function (p) { event('participantDisconnected', { identity: String(p.identity) }); });
    r.on(E.TrackSubscribed, function (track, pub, p) {
      var sid = String(pub.trackSid || track.sid || '');
      if (track.kind === 'video') attachVideo(track, sid); else attachAudio(track, sid);
      event('trackSubscribed', { identity: String(p.identity), publication: publicationOf(pub, false) });
    });
    r.on(E.TrackUnsubscribed, function (track, pub, p) {
      var sid = String(pub.trackSid || track.sid || '');
      var shown = publicationOf(pub, false);
      shown.track = sid;
      if (track.kind === 'video') detachVideo(track, sid); else track.detach().forEach(function (el) { el.remove(); });
      event('trackUnsubscribed', { identity: String(p.identity), publication: shown });
    });
    r.on(E.TrackMuted, function (pub, p) {
      event('trackMuted', { identity: String(p.identity), publication: publicationOf(pub, p === r.localParticipant) });
    });
    r.on(E.TrackUnmuted, function (pub, p) {
      event('trackUnmuted', { identity: String(p.identity), publication: publicationOf(pub, p === r.localParticipant) });
    });
    r.on(E.LocalTrackPublished, function (pub) {
      if (pub.track && pub.kind === 'video') attachVideo(pub.track, String(pub.trackSid || ''));
      event('localTrackPublished', { publication: publicationOf(pub, true) });
    });
    r.on(E.LocalTrackUnpublished, function (pub) {
      var sid = String(pub.trackSid || '');
      detachVideo(pub.track, sid);
      event('localTrackUnpublished', { publication: publicationOf(pub, true) });
    });
    r.on(E.ActiveSpeakersChanged, function (speakers) {
      event('activeSpeakers', { speakers: speakers.map(function (p) { return String(p.identity); }) });
    });
  }

  function trackStats(pub, local) {
    var track = pub.track;
    var out = {
      track: String(pub.trackSid || ''), kind: String(pub.kind || ''), source: String(pub.source || 'unknown'),
      local: local, subscribed: local ? true : !!pub.isSubscribed, sent: 0, received: 0
    };
    if (!track || typeof track.getRTCStatsReport !== 'function') return Promise.resolve(out);
    return track.getRTCStatsReport().then(function (report) {
      if (report) report.forEach(function (s) {
        if (s.type === 'outbound-rtp' && s.bytesSent) out.sent += s.bytesSent;
        if (s.type === 'inbound-rtp' && s.bytesReceived) out.received += s.bytesReceived;
      });
      return out;
    }, function () { return out; });
  }

  var ops = {
    create: function (args) {
      if (room) throw new Error('room already made');
      room = new LK.Room(roomOptions(args.options));
      wire(room);
      return null;
    },
    prepare: function (args) {
      // Warming up is best effort: a failure here shows again on connect.
      return room.prepareConnection(args.url, args.token).then(function () { return null; }, function () { return null; });
    },
    connect: function (args) {
      return room.connect(args.url, args.token, { autoSubscribe: true }).then(function () {
        return snapshot();
      });
    },
    disconnect: function () {
      if (!room) return null;
      return room.disconnect(true).then(function () { detachAll(); return null; });
    },
    microphone: function (args) {
      return room.localParticipant.setMicrophoneEnabled(!!args.on).then(function () { return snapshot(); });
    },
    camera: function (args) {
      return room.localParticipant.setCameraEnabled(!!args.on).then(function () { return snapshot(); });
    },
    stats: function () {
      var all = [];
      room.localParticipant.trackPublications.forEach(function (pub) { all.push(trackStats(pub, true)); });
      room.remoteParticipants.forEach(function (p) {
        p.trackPublications.forEach(function (pub) { if (pub.isSubscribed) all.push(trackStats(pub, false)); });
      });
      return Promise.all(all);
    }
  };

  function run(id, op, args) {
    var done = function (ok, value, error) {
      post({ type: 'done', id: id, ok: ok, value: value === undefined ? null : value, error: error || '' });
    };
    try {
      if (!LK) throw new Error('the LiveKit client is not loaded');
      if (!ops[op]) throw new Error('unknown operation ' + op);
      if (op !== 'create' && !room) throw new Error('no room');
      Promise.resolve(ops[op](args || {})).then(function (v) { done(true, v); }, function (e) { done(false, null, errorText(e)); });
    } catch (e) {
      done(false, null, errorText(e));
    }
  }

  Object.defineProperty(window, 'qvRtc', { value: Object.freeze({ run: run }), writable: false, configurable: false });

  if (LK && LK.setLogLevel) LK.setLogLevel('warn');
  post({ type: 'ready', client: !!(LK && LK.Room), version: LK && LK.version ? String(LK.version) : '' });
})();
