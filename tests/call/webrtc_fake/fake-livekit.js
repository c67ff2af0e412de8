// A stand-in for the LiveKit client with the parts the room page uses. Its room
// joins at once as "1001" and finds "2002" there, who publishes a camera (a red
// painted canvas) and a microphone. An address with "refuse" fails the connect;
// one with "drop" is dropped by the "server" shortly after joining.
(function () {
  'use strict';
  var RoomEvent = {
    Reconnecting: 'reconnecting', Reconnected: 'reconnected', Disconnected: 'disconnected',
    ParticipantConnected: 'participantConnected', ParticipantDisconnected: 'participantDisconnected',
    TrackSubscribed: 'trackSubscribed', TrackUnsubscribed: 'trackUnsubscribed',
    TrackMuted: 'trackMuted', TrackUnmuted: 'trackUnmuted',
    LocalTrackPublished: 'localTrackPublished', LocalTrackUnpublished: 'localTrackUnpublished',
    ActiveSpeakersChanged: 'activeSpeakersChanged'
  };
  var DisconnectReason = { 0: 'UNKNOWN_REASON', 1: 'CLIENT_INITIATED', 3: 'SERVER_SHUTDOWN' };

  function paintedStream(color) {
    var c = document.createElement('canvas');
    c.width = 320; c.height = 180;
    var g = c.getContext('2d');
    var paint = function () { g.fillStyle = color; g.fillRect(0, 0, 320, 180); };
    paint();
    setInterval(paint, 50);
    return c.captureStream(15);
  }

  function Track(kind, sid, color) { this.kind = kind; this.sid = sid; this.color = color; }
  Track.prototype.attach = function () {
    var el = document.createElement(this.kind === 'video' ? 'video' : 'audio');
    if (this.kind === 'video') { el.muted = true; el.srcObject = paintedStream(this.color); el.play(); }
    return el;
  };
  Track.prototype.detach = function (el) { return el ? [el] : []; };

  function Pub(kind, source, sid, track) {
    this.kind = kind; this.source = source; this.trackSid = sid; this.track = track;
    this.isMuted = false; this.isSubscribed = true; this.permissionStatus = 'allowed';
  }

  function Participant(identity) {
    this.identity = identity; this.sid = 'PA_' + identity; this.name = 'name ' + identity;
    this.trackPublications = new Map();
  }

  function Room(options) {
    var self = this;
    this.options = options;
    this.handlers = {};
    this.remoteParticipants = new Map();
    this.localParticipant = new Participant('');
    this.localParticipant.setMicrophoneEnabled = function (on) {
      var local = self.localParticipant;
      var pub = local.trackPublications.get('TR_local_mic');
      if (!pub) {
        if (!on) return Promise.resolve();
        pub = new Pub('audio', 'microphone', 'TR_local_mic', new Track('audio', 'TR_local_mic'));
        local.trackPublications.set(pub.trackSid, pub);
        self.emit(RoomEvent.LocalTrackPublished, pub, local);
        return Promise.resolve();
      }
      pub.isMuted = !on;
      self.emit(on ? RoomEvent.TrackUnmuted : RoomEvent.TrackMuted, pub, local);
      return Promise.resolve();
    };
    this.localParticipant.setCameraEnabled = function () {
      return Promise.reject(new Error('no camera in the fake'));
    };
  }
  Room.prototype.on = function (name, fn) { (this.handlers[name] = this.handlers[name] || []).push(fn); return this; };
  Room.prototype.emit = function (name) {
    var args = Array.prototype.slice.call(arguments, 1);
    (this.handlers[name] || []).forEach(function (fn) { fn.apply(null, args); });
  };
  Room.prototype.prepareConnection = function () { return Promise.resolve(); };
  Room.prototype.connect = function (url) {
    var self = this;
    if (url.indexOf('refuse') >= 0) return Promise.reject(new Error('could not establish signal connection: refused'));
    var peer = new Participant('2002');
    var cam = new Pub('video', 'camera', 'TR_cam', new Track('video', 'TR_cam', '#ff0000'));
    var mic = new Pub('audio', 'microphone', 'TR_mic', new Track('audio', 'TR_mic'));
    peer.trackPublications.set(cam.trackSid, cam);
    peer.trackPublications.set(mic.trackSid, mic);
    self.localParticipant.identity = '1001';
    self.remoteParticipants.set(peer.identity, peer);
    setTimeout(function () {
      self.emit(RoomEvent.ParticipantConnected, peer);
      self.emit(RoomEvent.TrackSubscribed, cam.track, cam, peer);
      self.emit(RoomEvent.TrackSubscribed, mic.track, mic, peer);
      self.emit(RoomEvent.ActiveSpeakersChanged, [peer]);
      if (url.indexOf('drop') >= 0) setTimeout(function () { self.emit(RoomEvent.Disconnected, 3); }, 300);
    }, 0);
    return Promise.resolve();
  };
  Room.prototype.disconnect = function () {
    this.emit(RoomEvent.Disconnected, 1);
    return Promise.resolve();
  };

  window.LivekitClient = { Room: Room, RoomEvent: RoomEvent, DisconnectReason: DisconnectReason, version: 'fake' };
})();
