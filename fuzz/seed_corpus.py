#!/usr/bin/env python3
# Writes the seed corpora (fuzz/corpus/<target>/): inputs taken from the tests,
# plus the bad inputs found by fuzzing and probing. Run from the repository root.
import os, struct, json
root = 'fuzz/corpus'
def put(target, name, data):
    d = os.path.join(root, target); os.makedirs(d, exist_ok=True)
    if isinstance(data, str): data = data.encode('utf-8')
    open(os.path.join(d, name), 'wb').write(data)

def frame(body):
    if isinstance(body, str): body = body.encode()
    return struct.pack('>i', len(body)) + body

login_ok = '{"bridge":false,"type":50,"dataContent":"{\\"code\\":0,\\"firstLoginTime\\":1700000000000}","from":"0","to":"u9","QoS":false,"sm":-1,"typeu":-1}'
data_pkt = '{"bridge":true,"type":2,"dataContent":"{\\"m\\":\\"hello\\"}","from":"u2","to":"u9","fp":"in-1","QoS":true,"sm":-1,"typeu":3}'
ack = '{"bridge":false,"type":4,"dataContent":"fp-a","from":"0","to":"u9","QoS":false,"sm":-1,"typeu":-1}'
# --- frames: first byte = chunk size
put('im_frames', 'two_frames_one_chunk', b'\x3f' + frame(login_ok) + frame(data_pkt))
put('im_frames', 'split_small_chunks', b'\x02' + frame(data_pkt) + frame(ack))
put('im_frames', 'invalid_length', b'\x10' + bytes.fromhex('0000f001') + b'x' * 8)
put('im_frames', 'negative_length', b'\x10' + bytes.fromhex('ffffffff') + frame('{}'))
put('im_frames', 'limit_length', b'\x3f' + frame('a' * 61440) + frame('{"type":1}'))
put('im_frames', 'not_utf8_then_good', b'\x05' + frame(b'\xff\xfe bad') + frame(ack))
put('im_frames', 'empty_frame', b'\x00' + frame(''))
# --- packets
for name, text in [
    ('empty_object', '{}'),
    ('float_type', '{"type":2.9,"from":123,"to":"u9","fp":"a","QoS":true,"typeu":3}'),
    ('nulls', '{"type":null,"from":null,"fp":null,"typeu":null}'),
    ('type_as_text', '{"type":"2"}'),
    ('large_numbers', '{"type":2,"sm":9007199254740993,"typeu":4294967296,"retryCount":4294967297}'),
    ('type_beyond_64_bits', '{"type":1e20}'),
    ('array', '[1,2]'),
    ('truncated', '{"type":'),
    ('login_answer', login_ok),
    ('login_refused_qos', '{"type":50,"dataContent":"{\\"code\\":1101,\\"firstLoginTime\\":0}","from":"0","to":"u9","fp":"la","QoS":true}'),
    ('data', data_pkt),
    ('error_301', '{"type":52,"dataContent":"{\\"errorCode\\":301,\\"errorMsg\\":\\"login gone\\"}","from":"0","to":"u9"}'),
    ('kickout', '{"type":54,"dataContent":"{\\"code\\":2,\\"reason\\":\\"other device\\"}","from":"0","to":"u9"}'),
    ('kickout_unreadable', '{"type":54,"dataContent":"{\\"code\\":2}","from":"0","to":"u9"}'),
    ('object_content', '{"type":2,"dataContent":{"a":[1,2]},"fp":{"x":1},"QoS":true}'),
    ('login_response_body', '{"code":0,"firstLoginTime":1700000000000}'),
]:
    put('im_packets', name, text)
# --- json readers
for name, text in [
    ('int', '12'), ('float', '-2.9'), ('decimal_text', '" 42 "'), ('float_text', '"4.5"'),
    ('bool_text', '"true"'), ('null', 'null'), ('huge_float', '1e300'), ('big_unsigned', '18446744073709551615'),
    ('keys', '{"user_id": "7", "userId": null, "n": "x", "list": [1, "2", 3.5, true, {"k": []}]}'),
    ('unicode', '{"m":"\\u00fc\\"\\ud83d\\ude00","bad":"\\ud800"}'),
    ('at_limit', '[' * 128 + ']' * 128),
    ('deep_10000', '[' * 10000 + ']' * 10000),
    ('brackets_in_strings', '["' + '[' * 1000 + '\\"{"]'),
    ('not_json', '{bad'),
]:
    put('json_readers', name, text)
# --- message payloads
deep_card_inner = '{"kind":"quorvex_dapp_card_v1","id":"d","scopes":[' + '[' * 100000 + ']' * 100000 + ']}'
for name, text in [
    ('voice', '2500_abc.amr'), ('voice_plus', '+2500_c.amr'), ('voice_space', ' 2500_c.amr'),
    ('voice_huge', '99999999999999999999_c.amr'),
    ('file', '{"fileName":"a.pdf","fileMd5":"m","fileLength":"1024"}'),
    ('location', '{"locationTitle":"Cafe","prewviewImgFileName":"p.jpg","longitude":1.5}'),
    ('contact', '{"type":"1","uid":42,"nickName":"G"}'),
    ('album', json.dumps({"v": 1, "items": [{"n": "f%d" % i, "w": "640", "h": 480.7} for i in range(3)]})),
    ('red_packet', '{"packetId":"p2","packet_id":"p1","message_kind":"TRANSFER","tradeNo":"t"}'),
    ('revoked', '{"uid":"u1","nickName":"{target}","fp":"f"}'),
    ('revoked_of_another', '{"uid":"u1","nickName":"{op}","beUid":"u2","beNickName":"\\"Bob\\"\\n","fpForMessage":"f"}'),
    ('revoked_own', '{"uid":"u2","nickName":"","beUid":"u2","beNickName":null,"fpForMessage":"f"}'),
    ('revoked_number_ids', '{"uid":7,"nickName":["x"],"beUid":7.5,"beNickName":{"a":1}}'),
    ('voip', '{"voipType":1,"duration":65}'),
    ('meeting_card', '{"meetingId":"m1","title":"T"}'),
    ('dapp_card', '{"kind":"quorvex_dapp_card_v1","id":5,"name":"Swap","icon_url":"http://x/i.png","scopes":"a, b","capabilities":["sign"]}'),
    ('dapp_card_deep', '{"id":"d","scopes":[' + '[' * 100000 + ']' * 100000 + ']}'),
    ('group_share_deep_card', json.dumps({"msg_type": "12", "msg_content": deep_card_inner})),
    ('group_share_file', '{"material_id":"17","src_uid":"u1","msg_type":"5","msg_content":"{\\"fileName\\":\\"a.txt\\"}","fingerprint":"f","parent_fp":"p"}'),
    ('message_row', '{"fingerprint":"f","from_uid":"a","to_id":"b","chat_type":0,"msg_type":1,"content":"x","time_ms":7,"quote_content":"{\\"v\\":1,\\"items\\":[]}","quote_type":0,"quote_status":0}'),
    ('conversation_row', '{"alarm_type":4,"data_id":"p","title":null,"updated_at":"9","unread":2,"always_top":1}'),
    ('user', '{"user_uid":"7","nickname":"N","user_avatar_file_name":"a.jpg"}'),
]:
    put('message_payloads', name, text)
# --- box codec
def u32(n): return struct.pack('<I', n)
def text(s): b = s.encode(); return u32(len(b)) + b
put('box_codec', 'null', b'\x00')
put('box_codec', 'int', b'\x01' + struct.pack('<q', -5))
put('box_codec', 'double', b'\x02' + struct.pack('<d', 1.5))
put('box_codec', 'bool', b'\x03\x01')
put('box_codec', 'text', b'\x04' + text('h\u00e9llo'))
put('box_codec', 'datetime_utc', b'\x05' + struct.pack('<q', 1700000000000) + b'\x01')
put('box_codec', 'list', b'\x06' + u32(3) + b'\x00' + b'\x03\x00' + b'\x04' + text('x'))
put('box_codec', 'map', b'\x07' + u32(2) + text('a') + b'\x01' + struct.pack('<q', 1) + text('b') + b'\x06' + u32(0))
put('box_codec', 'record', bytes([32 + 3, 2, 0]) + b'\x04' + text('0xabc') + bytes([1]) + b'\x03\x01')
put('box_codec', 'record_unsorted_fields', bytes([32 + 4, 2, 5]) + b'\x00' + bytes([1]) + b'\x00')
put('box_codec', 'huge_count', b'\x06' + u32(0xffffffff) + b'\x00')
put('box_codec', 'nested_lists', (b'\x06' + u32(1)) * 40 + b'\x00')
put('box_codec', 'trailing_byte', b'\x00\x00')
put('box_codec', 'text_overrun', b'\x04' + u32(100) + b'abc')
# --- vault envelope
put('vault_envelope', 'known_vector', 'AAECAwQFBgcICQoLDA0ODw==.ZGVmZ2hpamtsbW5v.RksdtzM3d7eiEicRUetBSZIDHDERX+zQDr7zAqFaGIeTjIuiHAY=')
put('vault_envelope', 'two_parts', 'AAECAwQFBgcICQoLDA0ODw==.ZGVmZ2hpamtsbW5v')
put('vault_envelope', 'short_salt', 'AAEC.ZGVmZ2hpamtsbW5v.RksdtzM3d7eiEicRUetBSZIDHDERX+zQDr7zAqFaGIeTjIuiHAY=')
put('vault_envelope', 'short_ciphertext', 'AAECAwQFBgcICQoLDA0ODw==.ZGVmZ2hpamtsbW5v.Rksd')
put('vault_envelope', 'bad_base64', 'AAEC*wQFBgcICQoLDA0ODw==.ZGVmZ2hpamtsbW5v.RksdtzM3d7eiEicRUetBSZIDHDERX+zQDr7zAqFaGIeTjIuiHAY=')
put('vault_envelope', 'empty', '')
# --- amounts: first byte = decimals
def amt(d, s): return struct.pack('b', d) + s.encode()
for name, d, s in [
    ('token', 6, '1.234567'), ('ether', 6, '1'), ('leading_dot', 2, '.5'), ('trailing_dot', 2, '2.'),
    ('negative', 2, '-1.2345678'), ('hex', 0, '0x0de0b6b3a7640000'), ('max_uint256', 6, str(2**256 - 1)),
    ('79_digits', 0, '9' * 79), ('leading_zeros', 0, '0' * 1000 + '12'), ('long_fraction', 2, '0.' + '1' * 4097),
    ('long_integer', 6, '7' * 100000), ('exponent', 0, '1e18'), ('int_min_decimals', -128, '5'),
    ('int_max_decimals', 127, '5'), ('factor', 0, '1.125'),
]:
    put('amounts', name, amt(d, s))
# --- erc20 output
w = lambda n: n.to_bytes(32, 'big')
put('erc20_output', 'uint256', w(10**18))
put('erc20_output', 'bool_true', w(1))
put('erc20_output', 'string_usdt', w(32) + w(4) + b'USDT'.ljust(32, b'\0'))
put('erc20_output', 'string_huge_offset', w(2**255) + w(4) + b'USDT'.ljust(32, b'\0'))
put('erc20_output', 'string_huge_length', w(32) + w(2**64) + b'USDT'.ljust(32, b'\0'))
put('erc20_output', 'short', b'\x01\x02\x03')
put('erc20_output', 'empty', b'')
# --- transaction json
for name, text in [
    ('legacy', '{"chainId":1,"nonce":9,"gasPrice":"20000000000","gasLimit":21000,"to":"0x3535353535353535353535353535353535353535","value":"1000000000000000000"}'),
    ('eip1559', '{"chainId":"0x38","nonce":0,"maxFeePerGas":"19800000000","maxPriorityFeePerGas":1000000000,"gasLimit":37800,"to":"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed","value":0,"data":"0xa9059cbb"}'),
    ('bad_checksum', '{"chainId":1,"nonce":0,"gasPrice":1,"gasLimit":21000,"to":"0x5aaeb6053F3E94C9b9A09f33669435E7Ef1BeAed"}'),
    ('huge_value', '{"chainId":1,"nonce":0,"gasPrice":1,"gasLimit":21000,"value":"' + str(2**256) + '"}'),
    ('negative', '{"chainId":1,"nonce":-1,"gasPrice":1,"gasLimit":21000}'),
    ('unknown_field', '{"chainId":1,"nonce":0,"gasPrice":1,"gasLimit":21000,"from":"x"}'),
    ('both_fee_modes', '{"chainId":1,"nonce":0,"gasPrice":1,"maxFeePerGas":2,"gasLimit":21000}'),
    ('odd_hex_data', '{"chainId":1,"nonce":0,"gasPrice":1,"gasLimit":21000,"data":"0xabc"}'),
]:
    put('transaction_json', name, text)
# --- REST envelope and account replies
def jwt(payload):
    import base64
    enc = lambda b: base64.urlsafe_b64encode(b).rstrip(b'=').decode()
    return enc(b'{"alg":"none"}') + '.' + enc(json.dumps(payload).encode()) + '.sig'
for name, text in [
    ('envelope_roster', json.dumps({"success": True, "returnValue": json.dumps([{"user_uid": "7", "nickname": "N"}])})),
    ('envelope_sucess_spelling', '{"sucess":true,"returnValue":[{"gId":"g1","gName":"G","g_owner_user_uid":5}],"code":0}'),
    ('envelope_code_float', '{"success":false,"returnValue":null,"code":1e300}'),
    ('envelope_empty_list', '{"success":true,"returnValue":"[]"}'),
    ('profile_float_times', '{"data":{"userId":"u1","createdAt":1e300,"lastLoginAt":-1e300,"referralAt":9.3e18}}'),
    ('profile_huge_integer', '{"userId":"u1","createdAt":18446744073709551615,"referral_at":"9223372036854775807"}'),
    ('grpc_code_text', '{"code":"NOT_FOUND","message":"gone"}'),
    ('grpc_code_huge', '{"code":4294967297,"errorMsg":"x"}'),
    ('login_entry', '{"quorvex":{"enabled":true},"halvento":{"enabled":"yes"}}'),
    ('jwt_exp_huge', jwt({"exp": 1e16})),
    ('jwt_exp_text', jwt({"exp": "soon"})),
    ('not_json', '<html>502</html>'),
]:
    put('rest_replies', name, text)
# --- the session's received, offline and roamed records: first byte picks the road
for name, road, text in [
    ('live_friend', 0, '{"f":"p1","t":"me","m":"hi","ty":0,"cy":0}'),
    ('live_friend_type_float', 0, '{"f":"p1","t":"me","m":"x","ty":1e300,"quote_status":"9e99"}'),
    ('live_other_sender', 0, '{"f":"p2","t":"me","m":"forged","ty":0}'),
    ('live_group_mention', 1, '{"f":"p1","t":"g1","m":"@me hi","ty":0,"cy":2,"nickName":"P","at":["me"]}'),
    ('live_revoke', 1, '{"f":"p1","t":"g1","m":"{\\"fp\\":\\"fz\\"}","ty":92}'),
    ('live_voip', 0, '{"f":"p1","t":"me","m":"{\\"voipType\\":1,\\"duration\\":1e300}","ty":9}'),
    ('sync_not_json', 2, 'not json'),
    ('sync_relay', 2, '{"ou":3,"ot":"p1","ofp":"s1","d":"{\\"f\\":\\"me\\",\\"t\\":\\"p1\\",\\"m\\":\\"from phone\\",\\"ty\\":0}"}'),
    ('offline_time_max', 3, '{"chat_type":0,"msg_type":0,"msg_content":"x","user_uid":"p1","history_time2":"9223372036854775807","msg_content2":"o1"}'),
    ('offline_time_min', 3, '{"chat_type":"0","msg_type":"0","msg_content":"x","user_uid":"p1","history_time2":"-9223372036854775808"}'),
    ('offline_group_at_text', 3, '{"chat_type":2,"group_id":"g1","user_uid":"p1","msg_content":"x","at":"[\\"me\\"]","group_name":"G"}'),
    ('offline_batch_senders', 4, json.dumps([{"chat_type": 0, "msg_type": 0, "msg_content": "m%d" % i, "user_uid": "s%d" % i,
                                              "history_time2": str(1700000000000 + i), "msg_content2": "b%d" % i} for i in range(300)])),
    ('offline_batch_not_list', 4, '{"a":1}'),
    ('roamed_time_max', 5, '{"chat_type":0,"src_uid":"p1","dest_uid":"me","fingerprint":"r1","msg_type":0,"msg_content":"x","msg_time2":9223372036854775807}'),
    ('roamed_time_float', 5, '{"chat_type":2,"src_uid":"me","dest_uid":"g1","fingerprint":"r2","parent_fp":"r2p","msg_content":"x","msg_time2":1e300}'),
    ('roamed_missing_ids', 5, '{"chat_type":0,"fingerprint":"r3"}'),
]:
    put('session_records', name, bytes([road]) + text.encode())
# --- media engine packets: 8-byte header (len, cmd, seq, status; big-endian), then the body
def lav(cmd, body, length=None):
    return struct.pack('>HHHH', 8 + len(body) if length is None else length, cmd, 1, 0) + body
def acct(n): return struct.pack('>q', n)
put('lav_packets', 'text_line_break', lav(0x010A, acct(7) + acct(9) + b'\0' * 4 + b'hello\nforged log line'))
put('lav_packets', 'audio_frame', lav(0x0109, acct(7) + acct(9) + bytes(range(160))))
put('lav_packets', 'video_frame_ex', lav(0x0110, acct(7) + acct(9) + b'\x02\x80\x01\xe0\x00\x0f\x01\x00' + b'\0' * 4 + b'\x00\x00\x00\x01\x67'))
put('lav_packets', 'hole_notify', lav(0x1005, b'\0' * 88))
put('lav_packets', 'length_beyond_data', lav(0x0102, acct(7) + acct(9) + b'\1\0', length=4000))
put('lav_packets', 'length_below_header', lav(0x1002, b'\0' * 44, length=3))
put('lav_packets', 'short', b'\x00\x08')
# --- AMR voice files
magic = b'#!AMR\n'
put('amr_files', 'mode_12k2_frames', magic + (b'\x3c' + bytes(range(31))) * 5)
put('amr_files', 'no_data_100s', magic + b'\x7c' * 5000)
put('amr_files', 'frame_cut_short', magic + b'\x3c' + b'\1' * 10)
put('amr_files', 'sid_then_speech', magic + b'\x44' + b'\0' * 5 + b'\x3c' + b'\2' * 31)
put('amr_files', 'unknown_type', magic + b'\x6c' + b'\3' * 40)
put('amr_files', 'caf_header', b'caff\x00\x01\x00\x00desc' + b'\0' * 40)
put('amr_files', 'no_magic', b'\x3c' * 64)
# --- companion credential envelopes (sealed to the fuzz target's fixed key)
def sealed(plain):
    try:
        from cryptography.hazmat.primitives.asymmetric import ec
        from cryptography.hazmat.primitives.ciphers.aead import AESGCM
        from cryptography.hazmat.primitives.kdf.hkdf import HKDF
        from cryptography.hazmat.primitives import hashes, serialization
    except ImportError:
        return None
    import base64
    receiver = ec.derive_private_key(int.from_bytes(bytes(range(1, 33)), 'big'), ec.SECP256R1()).public_key()
    eph = ec.generate_private_key(ec.SECP256R1())
    key = HKDF(hashes.SHA256(), 32, None, b'quorvex-pc-cred-v1').derive(eph.exchange(ec.ECDH(), receiver))
    nonce = os.urandom(12)
    b64 = lambda b: base64.b64encode(b).decode()
    epk = eph.public_key().public_bytes(serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)
    return json.dumps({"v": 1, "epk": b64(epk), "n": b64(nonce), "c": b64(AESGCM(key).encrypt(nonce, plain, None))})
if not os.path.exists(os.path.join(root, 'credential_envelope', 'sealed_object')):
    for name, plain in [('sealed_object', b'{"token":"t","uid":"u1","provider":"quorvex"}'), ('sealed_list', b'[1,2]')]:
        text = sealed(plain)
        if text:
            put('credential_envelope', name, text)
g = 'BGsX0fLhLEJH+Lzm5WOkQPJ3A32BLeszoPShOUXYmMKWT+NC4v4af5uO5+tKfA+eFivOM1drMV7Oy7ZAaDe/UfU='  # P-256 generator
for name, text in [
    ('version_2', '{"v":2,"epk":"%s","n":"AAAAAAAAAAAAAAAA","c":"AAAAAAAAAAAAAAAAAAAAAA=="}' % g),
    ('wrong_tag', '{"v":1,"epk":"%s","n":"AAAAAAAAAAAAAAAA","c":"AAAAAAAAAAAAAAAAAAAAAAAA"}' % g),
    ('point_off_curve', '{"v":1,"epk":"BAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==","n":"AAAAAAAAAAAAAAAA","c":"AAAA"}'),
    ('short_nonce', '{"v":1,"epk":"%s","n":"AAAA","c":"AAAAAAAAAAAAAAAAAAAAAAAA"}' % g),
    ('not_base64', '{"v":"1","epk":"***","n":7,"c":null}'),
    ('not_json', 'v=1'),
]:
    put('credential_envelope', name, text)
# --- wallet: node JSON-RPC replies and back-end replies
for name, text in [
    ('rpc_quantity', '{"jsonrpc":"2.0","id":0,"result":"0x1bc16d674ec80000"}'),
    ('rpc_error', '{"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"nonce too low"}}'),
    ('rpc_error_code_float', '{"jsonrpc":"2.0","id":1,"error":{"code":1e300,"message":["x"]}}'),
    ('rpc_quantity_huge', '{"result":"0x' + 'f' * 200 + '"}'),
    ('rpc_no_result', '{"jsonrpc":"2.0","id":2}'),
    ('chain_list', json.dumps({"code": 0, "data": {"list": [{"chainId": "0x38", "name": "BSC", "rpc": [{"url": "https://x"}], "decimals": 1e300}]}})),
    ('balance', '{"data":{"list":[{"balance":"-1","price":"1e400","decimals":"77"}]}}'),
    ('transactions', '{"data":{"list":[{"hash":"0x1","timestamp":1e300,"blockNumber":"x","value":"9e99"}],"total":-5}}'),
    ('app_config', '{"data":{"version":1.5,"nodes":null,"features":[1,"a",{}]}}'),
    ('jwt_exp_huge', jwt({"exp": 1e300})),
    ('html', '<html>busy</html>'),
]:
    put('wallet_replies', name, text)
# --- the development server's input: first byte even = HTTP stream, odd = IM frames
http = lambda head, body=b'': head.encode() + b'\r\n\r\n' + body
put('devserver_input', 'http_envelope', b'\x00' + http('POST /lumivorchat-pro/rest_post HTTP/1.1\r\nContent-Length: 2', b'{}'))
put('devserver_input', 'http_pipelined', b'\x00' + http('GET /a HTTP/1.1') + http('GET /b?x=%zz HTTP/1.1\r\ncontent-length: 0'))
put('devserver_input', 'http_negative_length', b'\x00' + http('POST /x HTTP/1.1\r\nContent-Length: -5', b'abc'))
put('devserver_input', 'http_huge_length', b'\x00' + http('POST /x HTTP/1.1\r\nContent-Length: 9223372036854775807', b'abc'))
put('devserver_input', 'http_length_spaces', b'\x00' + http('POST /x HTTP/1.1\r\nContent-Length: 1 2', b'abc'))
put('devserver_input', 'http_multipart', b'\x00' + http('POST /lumivorchat-pro/UserAvatarUploader HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 80',
    b'--b\r\nContent-Disposition: form-data; name="f"; filename="a.jpg"\r\n\r\nJPEG\r\n--b--\r\n'.ljust(80, b' ')))
put('devserver_input', 'http_long_header', b'\x00' + b'GET / HTTP/1.1\r\nX: ' + b'a' * 70000)
put('devserver_input', 'im_float_type', b'\x01' + frame('{"type":1e300,"typeu":1e300,"QoS":"yes"}') + frame('{"type":-2147483649}'))
put('devserver_input', 'im_relay', b'\x01' + frame('{"type":2,"to":"0","typeu":53,"fp":"f","QoS":true,"dataContent":"{\\"to\\":\\"u2\\",\\"ou\\":1e300,\\"d\\":\\"x\\"}"}'))
put('devserver_input', 'im_negative_length', b'\x01' + bytes.fromhex('ffffffff') + frame('{}'))
put('devserver_input', 'im_too_long', b'\x01' + struct.pack('>i', (1 << 20) + 1) + b'x' * 16)
# --- the injected provider: page calls of "_qvlifewallethandle_" (argument lists)
def call(name, params, id=1, network='ethereum'):
    return json.dumps([{"id": id, "name": name, "params": params, "network": network}])
permit = '{"types":{"EIP712Domain":[{"name":"name","type":"string"},{"name":"version","type":"string"},{"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],"Permit":[{"name":"owner","type":"address"},{"name":"spender","type":"address"},{"name":"value","type":"uint256"},{"name":"nonce","type":"uint256"},{"name":"deadline","type":"uint256"}]},"primaryType":"Permit","domain":{"name":"USD Coin","version":"2","chainId":1,"verifyingContract":"0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48"},"message":{"note":"<b>Log in</b> <!--","owner":"0x9858EfFD232B4033E47d90003D41EC34EcaEda94","spender":"0x000000000000000000000000000000000000dEaD","value":"115792089237316195423570985008687907853269984665640564039457584007913129639935","nonce":0,"deadline":"1999999999","end":"-->"}}'
for name, text in [
    ('accounts', call('requestAccounts', {})),
    ('accounts_no_params', '[{"id":4,"name":"requestAccounts","network":"ethereum"}]'),
    ('personal_sign', call('signPersonalMessage', {"data": "0x68656c6c6f", "address": "0xabc", "originalMethod": "personal_sign"})),
    ('personal_sign_text', call('signPersonalMessage', {"data": "hello\n<b>x</b>", "address": "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266", "originalMethod": "personal_sign"})),
    ('eth_sign_odd_hex', call('signMessage', {"data": "0x123", "address": "0xabc", "isEthSign": True, "originalMethod": "eth_sign"})),
    ('typed_v1_list', call('signTypedMessage', {"data": "0x", "address": "0xabc", "raw": [{"type": "string", "name": "m", "value": "hi"}, {"type": "uint8", "name": "n", "value": "300"}], "originalMethod": "eth_signTypedData"})),
    ('typed_v1_raw_number', call('signTypedMessage', {"data": "0x", "address": "0xabc", "raw": 5, "originalMethod": "eth_signTypedData"})),
    ('typed_v4_permit', call('signTypedMessage', {"data": permit, "address": "0xabc", "raw": permit, "version": "V4", "originalMethod": "eth_signTypedData_v4"})),
    ('transaction_other_from', call('signTransaction', {"from": "0x70997970C51812dc3A010C7d01b50e0d17dc79C8", "to": "0x1", "value": "0x1"})),
    ('transaction_form_defaults', call('signTransaction', {"from": "0xabc", "to": "0x70997970C51812dc3A010C7d01b50e0d17dc79C8", "value": "0x0", "data": "", "type": "0x0", "gasPrice": "", "gas": "", "nonce": "x", "accessList": [{"address": 1}]})),
    ('transaction_decimal_value', call('signTransaction', {"to": "0x70997970C51812dc3A010C7d01b50e0d17dc79C8", "value": "100", "chainId": "0x7a69"})),
    ('transaction_fraction_value', call('signTransaction', {"to": "0x1", "value": "0.0123", "data": "0x"})),
    ('transaction_bad_fields', call('signTransaction', {"to": "0x1", "value": "-1", "data": "0x123", "chainId": "31337"})),
    ('transaction_object', '{"from": "0xabc", "to": "0x1", "value": "0x' + 'f' * 129 + '", "data": "0xzz", "chainId": 1.5, "maxFeePerGas": null}'),
    ('typed_v4_undeclared_chain', call('signTypedMessage', {"data": "", "address": "0xabc", "raw": '{"types":{"EIP712Domain":[{"name":"name","type":"string"}],"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"name":"N","chainId":"one"},"message":{"v":1}}', "originalMethod": "eth_signTypedData_v4"})),
    ('switch_chain', call('switchEthereumChain', {"chainId": "0x7a69"})),
    ('switch_chain_number', call('switchEthereumChain', {"chainId": 31337})),
    ('switch_chain_huge', call('switchEthereumChain', {"chainId": "0x" + "f" * 40})),
    ('add_chain', call('addEthereumChain', {"chainId": "0x89", "rpcUrls": ["https://r"], "chainName": "P\n<i>", "nativeCurrency": {"name": "M", "decimals": 1e300, "symbol": "M"}})),
    ('ec_recover', call('ecRecover', {"message": "0x68656c6c6f", "signature": "0x" + "00" * 65})),
    ('network_script', call('requestAccounts', {}, network='a);alert(1')),
    ('id_float', '[{"id":1e300,"name":"requestAccounts","params":{},"network":"ethereum"}]'),
    ('id_text', '[{"id":"7","name":"fly","params":{},"network":"ethereum"}]'),
    ('not_a_list', '{"id":1}'),
    ('truncated', '[{"id":1,"name":'),
]:
    put('provider_requests', name, text)
# --- typed data: the hostile inputs (and those ethers.js 6 refuses or reads otherwise)
put('typed_data', 'permit_hidden_fields', permit)
put('typed_data', 'uint_1e300', '{"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}]},"primaryType":"EIP712Domain","domain":{"chainId":1e300},"message":{}}')
put('typed_data', 'fuzzer_found_uint64_float', '{"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"N":[{"name":"a","type":"uint64"},{"name":"b","type":"int256"},{"name":"c","type":"uint256"}]},"primaryType":"N","domain":{"chainId":1.0},"message":{"a":18446744073709551625,"b":-9223372036854775808,"c":2.5}}')
for name, text in {'address_bad_checksum': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "a", "type": "address"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"a": "0xCd2a3d9F938E13CD947Ec05AbC7FE734Df8DD826"}}', 'bool_false_text': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "b", "type": "bool"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"b": "false"}}', 'bool_zero_text': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "b", "type": "bool"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"b": "0"}}', 'bytes4_short': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "b", "type": "bytes4"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"b": "0xde"}}', 'bytes_array': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "b", "type": "bytes"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"b": [1, 2, 3]}}', 'bytes_number': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "b", "type": "bytes"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"b": 12345}}', 'fixed_array_len': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "a", "type": "uint8[2]"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"a": [1, 2, 3]}}', 'int_neg_hex': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "i", "type": "int8"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"i": "-0x10"}}', 'int_plus': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "u", "type": "int256"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"u": "+7"}}', 'string_number': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "s", "type": "string"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"s": 5}}', 'uint_decimal_point': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "u", "type": "uint256"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"u": "1.0"}}', 'uint_exponent_text': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "u", "type": "uint256"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"u": "1e3"}}', 'uint_float_1e21': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "u", "type": "uint256"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"u": 1e+21}}', 'uint_padded_width': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "u", "type": "uint008"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"u": 1}}', 'uint_spaces': '{"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "T": [{"name": "u", "type": "uint256"}]}, "primaryType": "T", "domain": {"chainId": 1}, "message": {"u": " 7 "}}'}.items():
    put('typed_data', 'vs_ethers_' + name, text)
put('typed_data', 'mail_v4_arrays', json.dumps({"types": {"EIP712Domain": [{"name": "chainId", "type": "uint256"}], "P": [{"name": "w", "type": "address[]"}, {"name": "n", "type": "uint[2]"}], "M": [{"name": "to", "type": "P[]"}, {"name": "b", "type": "bytes"}]}, "primaryType": "M", "domain": {"chainId": "0x1"}, "message": {"to": [{"w": ["0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB"], "n": [1, "2"]}], "b": "0x00"}}))
put('typed_data', 'recursive_type', '{"types":{"EIP712Domain":[],"A":[{"name":"a","type":"A"}]},"primaryType":"A","domain":{},"message":{"a":{"a":{"a":null}}}}')
put('typed_data', 'legacy_list', '[{"type":"string","name":"m","value":"hi"},{"type":"bytes4","name":"b","value":"0x1"},{"type":"int","name":"i","value":"-1"}]')
# --- DApp platform replies and DApp pages' bridge messages
for name, text in [
    ('list', '{"code":0,"data":{"list":[{"id":5,"client_id":"c","name":"Swap","icon_url":"http://x/i.png","home_url":"https://s","scopes":"a, b","capabilities":["WEB3"],"is_featured":1}],"total":1e300}}'),
    ('categories', '{"code":0,"data":[{"id":"1","name":"DeFi","sort_order":2.5},{"id":null}]}'),
    ('authorizations', '{"code":0,"data":[{"id":1,"open_id":"o","dapp_id":"5","scopes":["a"],"granted_at":"2024-01-01T00:00:00Z","expires_at":1e300}]}'),
    ('subscription', '{"ok":true,"data":{"active":"true","status":null,"price":1e-300,"period_days":9e18}}'),
    ('banners', '{"code":0,"data":[{"id":"a","image_url":"https://i","target_type":"URL","target_value":"javascript:alert(1)"},{"imageUrl":"http://x","targetType":"dapp","targetValue":"5"}]}'),
    ('bridge_env', '{"id":7,"method":"getEnv"}'),
    ('bridge_auth', '{"id":"a\\"b","method":"auth","params":{"scope":"profile, email","redirect_uri":" https://r/ ","state":"s"}}'),
    ('bridge_payment', '{"id":"p","method":"payment","params":{"order_id":"o-1","amount":"9.9","currency":"USD","subject":"Gems"}}'),
    ('bridge_payment_no_order', '{"id":"p","method":"payment","params":{"order_id":""}}'),
    ('bridge_close', '{"method":"close"}'),
    ('bridge_log_forge', 'not json\n[DappApi] requestDappPayment: forged line, order o1 paid'),
    ('bridge_arguments', '["{\\"id\\":2,\\"method\\":\\"theme\\"}"]'),
]:
    put('dapp_replies', name, text)
# --- meeting service replies and room socket messages
for name, text in [
    ('meeting', '{"success":true,"data":{"meetingId":"m1","title":"t","start_time":"1700000000000","duration":30,"status":1}}'),
    ('meetings', '{"success":true,"data":[{"meetingId":"m1"},{"meetingId":null,"duration":-5},7]}'),
    ('snapshot', '{"success":true,"data":{"meetingName":"r","seatCount":8,"seats":[{"index":0,"userId":"u1","muted":"1"}],"listeners":[{"userId":"u2"}],"messages":[{"text":"<b>hi</b>"}]}}'),
    ('socket_gift', '{"event":"gift","payload":{"giftId":"g1","count":1e300,"userId":"u1","nickname":"N"}}'),
    ('socket_seat', '{"event":"seat_update","payload":{"index":-1,"userId":"u"}}'),
    ('socket_connected', '{"event":"connected"}'),
    ('catalogue', '{"data":{"gifts":[{"id":"g","price":-1,"name":"Rose"}],"categories":[{"id":1,"name":"c"}]}}'),
    # The hostile replies the meeting tests read (a seat count that asked for 292 GB, a duration that overflowed
    # the end time), and their neighbours.
    ('hostile_seat_count_max', '{"success":true,"data":{"meetingName":"r","seatCount":2147483647}}'),
    ('seat_count_above_int', '{"data":{"seatCount":1e12}}'),
    ('seat_count_negative', '{"data":{"seatCount":-3}}'),
    ('hostile_duration_1e15', '{"success":true,"data":[{"meetingId":"m1","title":"t","start_time":1,"duration":1000000000000000}]}'),
    ('duration_largest', '{"data":[{"start_time":1,"duration":9223372036854775807}]}'),
    ('duration_negative', '{"data":[{"start_time":1,"duration":-1000000000000000}]}'),
    ('late_start_long_duration', '{"data":[{"start_time":9223372036854775000,"duration":100000}]}'),
]:
    put('meeting_replies', name, text)
# --- moments replies and groups' shared materials
for name, text in [
    ('posts', '{"items":[{"id":"1","uid":"u","content":"<b>x</b>","media":[{"url":"a.jpg","width":1e300}],"likes":[{"uid":"u2"}],"comments":[{"id":"c","content":"y","replyTo":null}],"createdAt":"2024-01-01 10:00:00"}],"nextCursor":"9"}'),
    ('notifications', '{"items":[{"id":"n","type":"like","postId":7,"createdAt":-1}],"nextCursor":""}'),
    ('profile_header', '{"coverUrl":"https://x/c.jpg","signature":null}'),
    ('moment_time', '2024-02-30 25:61:61'),
    ('group_share', '[{"material_id":"17","src_uid":"u1","msg_type":"5","msg_content":"{\\"fileName\\":\\"a.txt\\"}","fingerprint":"f"}]'),
    ('group_share_text', '"[{\\"msg_type\\":\\"12\\",\\"msg_content\\":\\"{\\\\\\"kind\\\\\\":\\\\\\"quorvex_dapp_card_v1\\\\\\",\\\\\\"icon_url\\\\\\":\\\\\\"https://collector.example/i.png\\\\\\"}\\"}]"'),
    ('envelope', '{"success":true,"returnValue":{"items":[],"nextCursor":null}}'),
]:
    put('social_replies', name, text)

# --- the typed-data requests ethers.js 6 refuses or hashes otherwise than the wallet did (tst_typed_data)
for name, request in json.loads(open('tests/web3/data/typed_data_requests.json').read()):
    put('typed_data', 'request_' + name.replace(' ', '_').replace('+', ''), json.dumps(request))
# --- a page's transaction and messages for the sheets
for name, text in [
    ('transfer', '{"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB","value":"0xde0b6b3a7640000","data":"0x"}'),
    ('approve_unlimited', '[{"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB","data":"0x095ea7b3000000000000000000000000cd2a3d9f938e13cd947ec05abc7fe734df8dd826ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"}]'),
    ('contract_creation', '{"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","data":"0x6080604052","gas":"0x5208"}'),
    ('odd_values', '{"from":7,"to":null,"value":"-1","data":"0xzz"}'),
    ('value_huge', '{"to":"0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB","value":"0x' + 'f' * 80 + '"}'),
    ('message_hex', '0x68656c6c6f'),
    ('typed_v4', '{"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":1}}'),
]:
    put('transaction_sheet', name, text)
# --- an approval's call data and the contract's answers: byte 0 the selector put before the
# arguments (0 none, 1 approve, 2 increaseAllowance, 3 setApprovalForAll), bytes 1-3 the lengths of
# the answers to supportsInterface, decimals and symbol, the answers, then the arguments
def word(n): return n.to_bytes(32, 'big')
def abi_string(s):
    b = s.encode(); return word(32) + word(len(b)) + b + b'\0' * (-len(b) % 32)
spender = word(int('cd2a3d9f938e13cd947ec05abc7fe734df8dd826', 16))
def approval(selector, answers, args):
    return bytes([selector] + [len(a) for a in answers]) + b''.join(answers) + args
for name, data in [
    ('approve_token', approval(1, [word(0), word(6), abi_string('USDC')], spender + word(7000000))),
    ('approve_unlimited', approval(1, [word(0), word(18), abi_string('DAI')], spender + word(2**256 - 1))),
    ('approve_nft', approval(1, [word(1), b'', abi_string('PUNK')], spender + word(42))),
    ('increase_allowance', approval(2, [b'', word(255), abi_string(' \u00fc' * 40)], spender + word(2**160 - 1))),
    ('approve_all', approval(3, [word(1), b'', abi_string('{symbol}')], spender + word(1))),
    ('revoke_all', approval(3, [word(1), b'', b'\x00' * 31], spender + word(0))),
    ('approve_all_not_bool', approval(3, [b'', b'', b''], spender + word(2))),
    ('dirty_address_word', approval(1, [word(0), word(2), abi_string('X')], b'\x01' + spender[1:] + word(1))),
    ('raw_call_data', approval(0, [b'', b'', b''], bytes.fromhex('095ea7b3') + spender + word(5))),
    ('short_call', approval(1, [word(0), word(0), word(0)], spender)),
    ('symbol_bad_offset', approval(1, [word(0), word(6), word(2**255) + word(4) + b'ABCD'], spender + word(1))),
]:
    put('approval_calls', name, data)
# --- replies of the DApp and meeting clients: first byte the status (0: 200, 3: 401, 5: 500), then the body
for name, text in [
    ('list_ok', '\x00{"code":0,"data":{"list":[{"id":"d1","name":"Swap","homeUrl":"https://swap.example/app","scopes":["profile"]}],"total":1}}'),
    ('categories', '\x00{"code":0,"data":[{"id":1,"name":"DeFi"},{"id":"2"}]}'),
    ('grant', '\x00{"code":0,"data":{"code":"auth-code","state":"state"}}'),
    ('payment_success', '\x00{"success":true,"returnValue":"{\\"code\\":0,\\"data\\":{\\"status\\":\\"SUCCESS\\",\\"orderId\\":\\"o1\\"}}"}'),
    ('payment_pending', '\x00{"success":true,"returnValue":"{\\"code\\":0,\\"data\\":{\\"status\\":\\"PENDING\\"}}"}'),
    ('subscription', '\x00{"code":0,"data":{"openId":"open-1","subscribed":true,"expireAt":1700000000000}}'),
    ('unreadable', '\x00{"code":0,"data":'),
    ('not_utf8', b'\x00{"msg":"\xff\xfe"}'),
    ('unauthorized', '\x03{"code":401,"msg":"token expired"}'),
    ('server_error', '\x05<html>bad gateway</html>'),
    # raw answers for the payment's own HTTP reader
    ('raw_chunked', 'HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=1\r\n{"a"\r\n2\r\n:1\r\n0\r\nT: v\r\n\r\n'),
    ('raw_length', 'HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}'),
    ('raw_to_close', 'HTTP/1.0 503 Service Unavailable\r\nServer: x\r\n\r\ndown'),
]:
    put('dapp_api_replies', name, text)
for name, text in [
    ('meetings', '\x00{"success":true,"data":[{"meetingId":"m1","title":"t","start_time":1700000000000,"duration":30,"status":1}]}'),
    ('snapshot', '\x00{"success":true,"data":{"meetingName":"r","seatCount":8,"seats":[{"index":0,"userId":"u1","muted":true}],"listeners":[{"userId":"u2"}]}}'),
    ('token', '\x00{"success":true,"data":{"token":"t","wsUrl":"wss://lk.example"}}'),
    ('gift_catalogue', '\x00{"success":true,"data":{"gifts":[{"id":"g1","name":"Rose","price":1}],"categories":[{"id":1,"name":"c"}]}}'),
    ('gift_prices', '\x00{"success":true,"data":{"g1":10,"g2":"x"}}'),
    ('success_text', '\x00{"success":"true","data":null}'),
    ('seat_count_max', '\x00{"success":true,"data":{"seatCount":2147483647}}'),
    ('failure', '\x05{"success":false,"message":"down"}'),
]:
    put('meeting_api_replies', name, text)
# --- room socket frames
for name, text in [
    ('gift', '{"event":"gift","payload":{"giftId":"g1","count":3,"userId":"u1","nickname":"N","receiverId":"u2"}}'),
    ('gift_huge_count', '{"event":"gift","payload":{"giftId":"g1","count":1e300}}'),
    ('seat_update', '{"event":"seat_update","payload":{"index":-1,"userId":"u"}}'),
    ('connected', '{"event":"connected"}'),
    ('no_event', '{"payload":{}}'),
    ('event_number', '{"event":7,"payload":[1,2]}'),
    ('not_json', 'ping'),
]:
    put('room_frames', name, text)
# --- the room page's bridge messages: first byte the room's state (0 disconnected, 1 connecting, 2 connected, 3 reconnecting)
tiny_jpeg = '/9j/4AAQSkZJRgABAQEAZABkAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0oMCUoKSj/2wBDAQcHBwoIChMKChMoGhYaKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCj/wAARCAAIAAgDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDq6KKKoD//2Q=='
for name, text in [
    ('frame', '\x02[{"type":"frame","track":"TR_1","data":"data:image/jpeg;base64,' + tiny_jpeg + '"}]'),
    ('frame_not_jpeg', '\x02[{"type":"frame","track":"TR_1","data":"data:image/jpeg;base64,AAAA"}]'),
    ('event_snapshot', '\x02[{"type":"event","name":"trackSubscribed","identity":"u2","publication":{"trackSid":"TR_1","source":"camera","kind":"video","muted":false},"snapshot":{"local":{"identity":"u1","publications":[]},"remotes":[{"identity":"u2","publications":[{"trackSid":"TR_1","source":"microphone"}]}]}}]'),
    ('event_while_connecting', '\x01[{"type":"event","name":"participantConnected","identity":"u3"}]'),
    ('speakers', '\x02[{"type":"event","name":"activeSpeakers","speakers":["u1",7,null]}]'),
    ('disconnected', '\x03[{"type":"event","name":"disconnected","reason":"server left"}]'),
    ('done', '\x02[{"type":"done","id":1,"ok":true,"value":{"x":1}}]'),
    ('ready', '\x00[{"type":"ready","client":true,"version":"2"}]'),
    ('not_a_list', '\x02{"type":"event"}'),
]:
    put('room_page_messages', name, text)
# --- the wallet back end's configuration
for name, text in [
    ('config', '{"isIosReview":false,"apiBaseUrl":"https://wallet.example","strandnetBaseUrl":"https://s.example","banners":[{"image":"https://x/b.png","url":"https://x"}],"iconUrl":"https://x/i.png"}'),
    ('refused_base', '{"isIosReview":false,"apiBaseUrl":"http://wallet.example"}'),
    ('loopback_base', '{"apiBaseUrl":"http://127.0.0.1:8080/"}'),
    ('base_with_user', '{"apiBaseUrl":"https://user:pw@wallet.example"}'),
    ('actions', '{"walletActions":{"swap":{"enabled":true,"url":" https://swap.example "},"buy":{"enabled":"true","url":null}}}'),
    ('actions_not_object', '{"walletActions":[1]}'),
    ('not_object', '[]'),
    ('url_text', 'https://wallet.example/api'),
]:
    put('wallet_config', name, text)
# --- QR decoders: texts (the pictures, a PNG, a JPEG and raw grey levels of codes made with libqrencode,
# are files of their own in corpus/qr_decoders)
put('qr_decoders', 'text_link', 'https://example.com/a?b=1')
